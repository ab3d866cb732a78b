// SPDX-License-Identifier: GPL-3.0-or-later
// tavrin-mp3info FILE...: prints, for each file, one JSON line with what Tavrin reads from it:
// the MPEG audio analysis, both tags, and the record a library scan stores for it.

#include "common/formatting.h"
#include "jsonline.h"
#include "media/fileinfo.h"
#include "media/mpegaudio.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>

namespace {

// Every field of each section is written whether or not its Present flag is set, so a reader
// should check "present" first; only the VBR kind is blanked when there is no VBR header.
JsonLine describe(const QString& path)
{
    TMPEGaudio audio;
    // The result of AnalyseFile and IsValid are reported separately, so a file that was read but
    // holds no usable audio can be told apart from one that could not be read.
    const bool read = audio.AnalyseFile(path);
    const auto& frame = audio.Frame;
    const auto& vbr = audio.VBR;
    const TID3v1& v1 = audio.V1Tag();
    const TID3v2& v2 = audio.V2Tag();

    // What a scan stores: the file name stands in for a missing title, and each text is cut
    // to the width of its library field.
    const FileInfo info = ReadFileInfo(path);
    // Only the file name is handed to FileTitle, not the folder part of the path.
    const QString title = info.Title.isEmpty() ? FileTitle(QFileInfo(path).fileName()) : info.Title;

    JsonLine line;
    // The small header fields are cast to int so that they pick the integer overload and come out
    // as JSON numbers.
    line.add("path", path)
        .add("read", read)
        .add("valid", audio.IsValid())
        .add("bitrate", int(audio.BitRate()))
        .add("duration", audio.Duration())
        .add("frame", JsonLine()
                          .add("present", frame.Present)
                          .add("offset", frame.Offset)
                          .add("version_bits", int(frame.VersionBits))
                          .add("layer_bits", int(frame.LayerBits))
                          .add("bitrate_index", int(frame.BitRateIndex))
                          .add("samplerate_index", int(frame.SampleRateIndex))
                          .add("padding", frame.PaddingBit)
                          .add("mode", int(frame.ModeBits)))
        .add("vbr", JsonLine()
                        .add("present", vbr.Present)
                        .add("kind", vbr.Present ? QString::fromLatin1(vbr.Kind, 4) : QString())
                        .add("frames", vbr.FrameCount)
                        .add("bytes", vbr.ByteCount))
        .add("v1", JsonLine()
                       .add("present", v1.Present)
                       .add("title", v1.Title)
                       .add("artist", v1.Artist)
                       .add("album", v1.Album)
                       .add("year", v1.Year)
                       .add("genre_index", int(v1.GenreIndex))
                       .add("genre", v1.GenreName())
                       .add("track", int(v1.Track)))
        .add("v2", JsonLine()
                       .add("present", v2.Present)
                       .add("version", int(v2.Version))
                       .add("tag_size", v2.TagSize)
                       .add("title", v2.Title)
                       .add("artist", v2.Artist)
                       .add("album", v2.Album)
                       .add("year", v2.Year)
                       .add("genre", v2.Genre)
                       .add("track", v2.Track)
                       .add("track_total", v2.TrackTotal)
                       .add("disc", v2.Disc))
        .add("library", JsonLine()
                            .add("title", title.left(256))
                            .add("artist", info.Artist.left(128))
                            .add("album", info.Album.left(128))
                            .add("genre", info.Genre.left(128))
                            .add("year", info.Year.left(4))
                            .add("quality", info.BitRate)
                            .add("seconds", info.Seconds)
                            .add("track", info.Track)
                            .add("disc", info.Disc));
    // The library section applies the same field widths a scan does: the title is cut to 256
    // characters, other texts to 128 and the year to 4, all counted in UTF-16 units by
    // QString::left.
    return line;
}

} // namespace

// Prints one line per argument, in argument order, even for files that fail to read; the exit code
// is 0 whenever at least one file is named and 2 when none is.
int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList files = application.arguments().mid(1);
    if (files.isEmpty()) {
        std::fputs("usage: tavrin-mp3info FILE...\n", stderr);
        return 2;
    }
    for (const QString& file : files) {
        // The JSON is UTF-8 bytes, so it is written with fwrite instead of a printf format.
        const QByteArray line = describe(file).text() + '\n';
        std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    }
    return 0;
}
