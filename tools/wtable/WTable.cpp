/*
 * Implements the wtable commands. RunWTable dispatches on argv[1] and the argument count to one
 * handler per command, each answering 0, 1 or 2. ConsoleLog stands in for the plug-in's log panes
 * and message boxes, printing to stdout and stderr. RecordPrinter prints the records a reader
 * delivers as events. Handlers that write a file check the output through OutputRefused first,
 * then read, convert and write through the wave-table library.
 */
#include "WTable.h"

#include "common/TextFunctions.h"
#include "interfaces/IdtloadReader.h"
#include "plugins/wavetable/IdtImport.h"
#include "plugins/wavetable/IdtWriter.h"
#include "plugins/wavetable/PropertyTemplate.h"
#include "plugins/wavetable/TextEncoding.h"
#include "plugins/wavetable/ToolProjectImport.h"
#include "plugins/wavetable/WaveParser.h"
#include "plugins/wavetable/WaveTableFile.h"
#include "plugins/wavetable/WaveTableJson.h"
#include "platform/RegularFile.h"
#include "platform/SafeReplace.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>
#include <cstring>
#include <string>

using namespace wavetable;

namespace {

void PrintLine(std::FILE* stream, const QString& text) {
    // Control characters are escaped so that text from a file cannot break or rewrite the console
    // line.
    std::fprintf(stream, "%s\n", EscapeControlCharacters(text.toStdString()).c_str());
}

// Panes and message boxes become console lines.
class ConsoleLog : public HostLogSink, public Prompt {
public:
    void Send(uint32_t message, const QString& text, int32_t level) override {
        // Every message other than UWM_OUTPUT_LOG is labeled "debug".
        const char* pane = message == UWM_OUTPUT_LOG ? "output" : "debug";
        std::printf("%s %d: ", pane, level);
        PrintLine(stdout, text);
    }
    void Show(const QString& text, const QString& title, int32_t) override {
        // The third argument is ignored; title and text are joined and flattened to a single line
        // on stderr.
        std::fprintf(stderr, "%s\n", MessageAsOneLine((title + QStringLiteral(": ") + text).toStdString()).c_str());
    }
};

// The reader's records as console lines: "source(line): error: text".
class RecordPrinter : public QObject {
public:
    bool event(QEvent* e) override {
        // Other event types go to QObject so that normal event handling still works.
        if (e->type() != PluginFrameEvent::kType) return QObject::event(e);
        const auto* frame = static_cast<PluginFrameEvent*>(e);
        // A frame event carrying another message is reported as not handled.
        if (frame->message != UWM_READER_LOG) return false;
        // The event's lParam carries a pointer to the record.
        const auto* record = reinterpret_cast<const LocateRecord*>(frame->lParam);
        static const char* const kTypes[] = {"note", "information", "warning", "error"};
        // A type outside 0..3 prints as "note" instead of indexing past the four names.
        const char* type = record->type >= 0 && record->type <= 3 ? kTypes[record->type] : "note";
        PrintLine(stdout, QStringLiteral("%1(%2): %3: %4")
                              .arg(QString::fromUtf8(record->source))
                              .arg(record->line)
                              .arg(QLatin1String(type), QString::fromUtf8(record->text)));
        return true;
    }
};

// An output that cannot be replaced, or that is the road's input itself, is refused before
// anything is read.
bool OutputRefused(const char* input, const char* output) {
    const std::string why = platform::OutputRefusal(output, {input});
    if (!why.empty()) std::fprintf(stderr, "wtable: %s\n", EscapeControlCharacters(why).c_str());
    return !why.empty();
}

// The reader is pointed at the folder from WTABLE_DELIVERY_DIR and sends its records to printer.
IdtReaderSetup ReaderSetup(QObject* printer) { return {QStringLiteral(WTABLE_DELIVERY_DIR), printer}; }

PropertyTemplate ShippedTemplate(ConsoleLog* log) {
    PropertyTemplate tpl;
    tpl.LoadText(ShippedTemplateText(), log);
    return tpl;
}

int ToIdt(const char* jsonPath, const char* idtPath) {
    if (OutputRefused(jsonPath, idtPath)) return 1;
    ConsoleLog log;
    WaveTableDb db;
    if (!ReadWaveTableJson(QString::fromUtf8(jsonPath), &log, &db)) {
        std::fprintf(stderr, "wtable: cannot read %s\n", jsonPath);
        return 1;
    }
    // Values the property grid would not take (a Middle C of 5.2e104) are refused, each named.
    const PropertyTemplate tpl = ShippedTemplate(&log);
    // Each problem is printed through the callback as it is found; any result other than 1 stops
    // the write.
    const int32_t valid = ValidateWaveTable(db, 0, &tpl, [](const TableSpot&, const QString& text) {
        std::fprintf(stderr, "wtable: %s\n", text.toUtf8().constData());
    });
    if (valid != 1) {
        std::fprintf(stderr, "wtable: %s holds values the property grid does not take; nothing written\n", jsonPath);
        return 1;
    }
    if (!WriteIdtText(tpl, CParseIDTFile{}, QString::fromUtf8(idtPath), db)) {
        std::fprintf(stderr, "wtable: cannot write %s\n", idtPath);
        return 1;
    }
    return 0;
}

int WavInfo(const char* path) {
    ConsoleLog log;
    WaveParser parser(&log);
    int error = 0;
    // On failure, the parser's error code is printed to stdout and the exit code is 1.
    if (!parser.ReadWaveInfo(path, &error)) {
        std::printf("error %d\n", error);
        return 1;
    }
    const WaveFormat& f = parser.GetFormat();
    std::printf("format %u, channels %u, rate %u, byte rate %u, block %u, bits %u, data %d\n", f.audioFormat,
                f.numChannels, f.sampleRate, f.byteRate, f.blockAlign, f.bitsPerSample, parser.DataSize());
    return 0;
}

int Encoding(const char* path) {
    std::string bytes, why;
    if (!platform::ReadRegularFile(path, &bytes, &why)) {
        std::fprintf(stderr, "wtable: cannot read %s: %s\n", EscapeControlCharacters(path).c_str(), why.c_str());
        return 1;
    }
    static const char* const kNames[] = {"ANSI",
                                         "UTF-8",
                                         "UTF-16 BE",
                                         "UTF-16 LE",
                                         "UTF-8 without mark",
                                         "ASCII",
                                         "UTF-16 BE without mark",
                                         "UTF-16 LE without mark"};
    int mark = 0;
    const TextEncodingKind kind =
        DetectTextEncoding(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &mark);
    std::printf("kind %d (%s), mark %d\n", kind, kNames[kind], mark);
    return 0;
}

int FromIdt(const char* idtPath, const char* jsonPath) {
    if (OutputRefused(idtPath, jsonPath)) return 1;
    RecordPrinter printer;
    WaveTableDb db;
    if (!ImportIdtWithReader(QString::fromUtf8(idtPath), ReaderSetup(&printer), &db)) {
        std::fprintf(stderr, "wtable: cannot read %s\n", idtPath);
        return 1;
    }
    if (!WriteWaveTableJson(db, QString::fromUtf8(jsonPath))) {
        std::fprintf(stderr, "wtable: cannot write %s\n", jsonPath);
        return 1;
    }
    return 0;
}

int ImportTwp(const char* twpPath, const char* jsonPath, bool replace) {
    if (OutputRefused(twpPath, jsonPath)) return 1;
    ConsoleLog log;
    RecordPrinter printer;
    const QString table = QString::fromUtf8(jsonPath);
    WaveTableDb db;
    // A missing JSON file starts from an empty table; a file that exists but cannot be read stops
    // the import.
    if (QFileInfo::exists(table) && !ReadWaveTableJson(table, &log, &db)) {
        std::fprintf(stderr, "wtable: cannot read %s\n", jsonPath);
        return 1;
    }
    const PropertyTemplate tpl = ShippedTemplate(&log);
    ToolProjectImportContext context;
    context.tpl = &tpl;
    context.reader = ReaderSetup(&printer);
    context.prompt = &log;
    context.log = &log;
    // Replace mode is passed as 1, append as 0. A failed import exits 1 without a message of its
    // own here.
    if (!ImportToolProject(QString::fromUtf8(twpPath), replace ? 1 : 0, &db, context)) return 1;
    if (!WriteWaveTableJson(db, table)) {
        std::fprintf(stderr, "wtable: cannot write %s\n", jsonPath);
        return 1;
    }
    return 0;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: wtable to-idt TABLE.json OUT.idt\n"
                 "       wtable wavinfo FILE.wav\n"
                 "       wtable encoding FILE\n"
                 "       wtable from-idt IN.idt OUT.json\n"
                 "       wtable import-twp PROJ.twp TABLE.json [--replace]\n");
    return 2;
}

}  // namespace

int RunWTable(int argc, char** argv) {
    // With no command, usage is printed and the exit code is 2.
    if (argc < 2) return Usage();
    const std::string command = argv[1];
    // These three commands return before the application object is created.
    if (command == "to-idt" && argc == 4) return ToIdt(argv[2], argv[3]);
    if (command == "wavinfo" && argc == 3) return WavInfo(argv[2]);
    if (command == "encoding" && argc == 3) return Encoding(argv[2]);
    // The reader sends its records as events: they need an application object.
    QCoreApplication app(argc, argv);
    if (command == "from-idt" && argc == 4) return FromIdt(argv[2], argv[3]);
    // "--replace" is accepted only as the fifth argument; any other fifth argument gives the usage
    // text.
    if (command == "import-twp" && (argc == 4 || (argc == 5 && std::strcmp(argv[4], "--replace") == 0))) {
        return ImportTwp(argv[2], argv[3], argc == 5);
    }
    return Usage();
}
