// The system's text files: the whole-text decoders and the line reader and
// writer, which must give what the whole-text calls give.
#include "FuzzWorld.h"

#include "platform/Text.h"
#include "platform/TextLines.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input = fuzz::Bytes(data, size);
    fuzz::Run([&] {
        const QString file = fuzz::Dir().path() + QStringLiteral("/text.txt");
        {
            QFile f(file);
            if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
            f.write(input);
        }
        const QStringList whole = SplitTextLines(DecodeWindowsText(input));
        // Small chunks, so lines and marks fall across the reader's reads.
        TextLineReader reader(size % 7 + 4);
        if (reader.Open(file) != 0) std::abort();
        const qint64 counted = reader.CountLines();
        QStringList read;
        QString line;
        while (reader.Next(line)) read << line;
        if (read != whole || counted != whole.size()) {
            std::fprintf(stderr, "the line reader read %lld lines (counted %lld), the whole text %lld\n",
                         qint64(read.size()), counted, qint64(whole.size()));
            std::abort();
        }
        // Written back a line at a time, the bytes are the whole-text encoding.
        if (!WriteSystemTextLines(file, [&](TextLineWriter& out) {
                for (const QString& l : read) {
                    out.Add(l);
                    out.EndLine();
                }
            }))
            std::abort();
        QFile back(file);
        if (!back.open(QIODevice::ReadOnly)) std::abort();
        QString joined;
        for (const QString& l : read) joined += l + CrLf;
        if (back.readAll() != EncodeSystemText(joined)) {
            std::fprintf(stderr, "the line writer's bytes differ from the whole text's\n");
            std::abort();
        }
        (void)DecodeSystemText(input);
        (void)LeadingNumber(DecodeSystemText(input));
        (void)UpperText(DecodeWindowsText(input));
    });
    return 0;
}
