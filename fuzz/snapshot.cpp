// A snapshot folder of the input's four data files (Settings.Txt,
// GPOInfo.TXT, LinkInfo.Txt, SIDInfo.Txt): loaded, saved and loaded again.
#include "FuzzWorld.h"

#include "acquisition/GpoModel.h"
#include "acquisition/Snapshot.h"
#include "foundation/OKGeneral.h"
#include "foundation/sid.h"
#include "runstate/ExtensionTable.h"

// Writes the four pieces as one snapshot folder, loads it into the global model, saves that model
// to a second folder and loads the copy. The two models are not compared, so the second load only
// shows that the reader can cope with what SaveSnapshot wrote.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input = fuzz::Bytes(data, size);
    fuzz::Run([&] {
        AddExtensionNames();
        CreateGpoModelArrays(int(ExtDescriptor.size()) - 1);
        SidNameCache.resize(1);
        // The line buffer and its counters are global, so they are cleared before the first load.
        LineBuffer.clear();
        LineCount = 0;
        FileErrorState = 0;
        const QList<QByteArray> files = fuzz::Pieces(input, 4);
        const QString folder = QStringLiteral("C:\\Fuzz\\Snap");
        fuzz::Place(folder + QStringLiteral("\\Settings.Txt"), files[0]);
        fuzz::Place(folder + QStringLiteral("\\GPOInfo.TXT"), files[1]);
        fuzz::Place(folder + QStringLiteral("\\LinkInfo.Txt"), files[2]);
        fuzz::Place(folder + QStringLiteral("\\SIDInfo.Txt"), files[3]);
        LoadSnapshotFolder(0, folder);
        const QString again = QStringLiteral("C:\\Fuzz\\Again");
        QDir().mkpath(ToLinuxPath(again));
        SaveSnapshot(again + QLatin1Char('\\'), 0);
        // Empties the model, so the second load does not add to the first.
        CreateGpoModelArrays(int(ExtDescriptor.size()) - 1);
        SidNameCache.resize(1);
        LoadSnapshotFolder(0, again);
    });
    return 0;
}
