// SPDX-License-Identifier: GPL-3.0-or-later
// Host-cache files (host, ultrapeer and web-cache lists, the hosts that take TLS), the start-up merge of a
// cache file with its default list, and what web caches and UDP host caches answer.
#include "engine/hostcachefile.h"
#include "fuzz/fuzzfile.h"
#include "gnutella/net/bootstrap.h"

#include <QFile>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace gnutella;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString path = WriteFuzzInput(data, size);
    HostCache cache;
    for (int list = 0; list < 3; ++list)
        cache.load(list, path);
    cache.loadTls(path);
    // What is loaded is saved as it was read.
    static const QString saved = path + QStringLiteral(".tls");
    HostCache again;
    if (cache.saveTls(saved) && again.loadTls(saved))
        for (const HostAddress& host : cache.hosts(HostCache::Hosts))
            if (cache.takesTls(host) != again.takesTls(host))
                __builtin_trap();
    QFile::remove(saved);
    Bootstrap::ReadWebCacheAnswer(bytes, cache);
    Bootstrap::ReadUdpPong(bytes, cache);
    for (const HostCache::List list : {HostCache::Hosts, HostCache::Ultrapeers})
        for (const HostAddress& host : cache.hosts(list))
            if (host.ip == 0 || cache.hosts(list).size() > HostCache::MaxEntries)
                __builtin_trap();
    if (cache.webCaches().size() > HostCache::MaxEntries)
        __builtin_trap();
    // The merge reads the input as the saved list and, cut at its middle, as the default list.
    static const QString defaults = path + QStringLiteral(".default");
    QFile defaultFile(defaults);
    if (defaultFile.open(QIODevice::WriteOnly))
        defaultFile.write(bytes.mid(bytes.size() / 2));
    defaultFile.close();
    MergeHostCacheFile(path, defaults);
    QFile::remove(defaults);
    return 0;
}
