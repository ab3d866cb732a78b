// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnutella/net/tlsidentity.h"

#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <memory>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>

namespace gnutella {

namespace {

constexpr long kValiditySeconds = 10L * 365 * 24 * 3600;
// Peers whose clocks run a little behind still find the certificate valid.
constexpr long kBackdateSeconds = 24L * 3600;

template <auto Free> struct Freer {
    template <typename T> void operator()(T* object) const { Free(object); }
};
using Key = std::unique_ptr<EVP_PKEY, Freer<EVP_PKEY_free>>;
using Certificate = std::unique_ptr<X509, Freer<X509_free>>;
using Memory = std::unique_ptr<BIO, Freer<BIO_free>>;

struct Pem {
    QByteArray certificate;
    QByteArray key;
};

QByteArray readAll(BIO* bio)
{
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    return QByteArray(data, qsizetype(size));
}

// An elliptic-curve key (P-256), which TLS stacks of the last decade all speak, made in well under
// a millisecond where an RSA key of like strength takes half a second of every start.
// Nothing when the library fails.
Pem makePem()
{
    const Key key(EVP_EC_gen("P-256"));
    const Certificate certificate(X509_new());
    if (!key || !certificate)
        return {};
    unsigned char serial[8];
    if (RAND_bytes(serial, sizeof serial) != 1)
        return {};
    serial[0] &= 0x7f; // a positive number
    uint64_t number = 0;
    for (const unsigned char byte : serial)
        number = (number << 8) | byte;
    X509_NAME* name = X509_get_subject_name(certificate.get());
    const bool made =
        X509_set_version(certificate.get(), 2) == 1 &&
        ASN1_INTEGER_set_uint64(X509_get_serialNumber(certificate.get()), number) == 1 &&
        X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -kBackdateSeconds) != nullptr &&
        X509_gmtime_adj(X509_getm_notAfter(certificate.get()), kValiditySeconds) != nullptr &&
        X509_set_pubkey(certificate.get(), key.get()) == 1 &&
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("tavrin"),
                                   -1, -1, 0) == 1 &&
        X509_set_issuer_name(certificate.get(), name) == 1 &&
        X509_sign(certificate.get(), key.get(), EVP_sha256()) > 0;
    const Memory certificateText(BIO_new(BIO_s_mem()));
    const Memory keyText(BIO_new(BIO_s_mem()));
    if (!made || !certificateText || !keyText ||
        PEM_write_bio_X509(certificateText.get(), certificate.get()) != 1 ||
        PEM_write_bio_PrivateKey(keyText.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
        return {};
    return {readAll(certificateText.get()), readAll(keyText.get())};
}

} // namespace

QSslConfiguration TlsIdentity::configuration()
{
    if (!QSslSocket::supportsSsl())
        return {};
    // Kept as text: Qt's certificate objects must not outlive its TLS plugin, statics would.
    static const Pem pem = makePem();
    const QSslCertificate certificate(pem.certificate, QSsl::Pem);
    const QSslKey key(pem.key, QSsl::Ec, QSsl::Pem);
    if (certificate.isNull() || key.isNull())
        return {};
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(certificate);
    configuration.setPrivateKey(key);
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    return configuration;
}

} // namespace gnutella
