// folvane-host: a small Qt program that loads the picker module at run time,
// passes the options of its command line through the interface, prints each
// chosen path on its own line (or, with --null, followed by a NUL byte) and
// exits 0 (accepted), 1 (cancelled) or 2 (no display, the module or one of its
// functions cannot be had, a bad option, or a path that lines cannot carry).
#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QStringList>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cfolvaneinterface.h"
#include "platform/sharedmodule.h"
#include "platform/stdfds.h"

namespace {

constexpr int kExitAccepted = 0;
constexpr int kExitCancelled = 1;
constexpr int kExitError = 2;

// False, with errno telling why, when the stream did not take the whole text.
bool writeText(FILE* stream, const QString& text, char end)
{
    const QByteArray bytes = text.toUtf8() + end;
    return std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream) ==
           static_cast<size_t>(bytes.size());
}

// A message on the standard error; when even that fails, there is nowhere to say so.
void printLine(FILE* stream, const QString& text)
{
    writeText(stream, text, '\n');
    std::fflush(stream);
}

int fail(const QString& message)
{
    printLine(stderr, "folvane-host: " + message);
    return kExitError;
}

// errno, or EIO when a failed call left none.
int lastError()
{
    return errno != 0 ? errno : EIO;
}

// The result is printed only when every byte reached the standard output (a
// full disk, a reader that went away, a closed descriptor are errors).
int printPaths(const QStringList& paths, char end)
{
    platform::IgnoreBrokenPipes();
    int error = 0;
    for (const QString& path : paths) {
        errno = 0;
        if (!writeText(stdout, path, end)) {
            error = lastError();
            break;
        }
    }
    errno = 0;
    if (error == 0 && std::fflush(stdout) != 0)
        error = lastError();
    // Closed even after a failure, so that nothing is left to write at exit.
    errno = 0;
    if (std::fclose(stdout) != 0 && error == 0)
        error = lastError();
    if (error != 0)
        return fail(QStringLiteral("cannot print the chosen paths: ") +
                    QString::fromLocal8Bit(std::strerror(error)));
    return kExitAccepted;
}

bool parseInt(const QString& text, int* value)
{
    bool ok = false;
    *value = text.toInt(&ok);
    return ok;
}

// The host's option that arg names ("--name", "-name", either with "=value"),
// or null when it names none.
const QCommandLineOption* ownOption(const QString& arg, const QList<QCommandLineOption>& own)
{
    if (arg.size() < 2 || arg[0] != QLatin1Char('-'))
        return nullptr;
    QString name = arg.mid(arg.startsWith(QLatin1String("--")) ? 2 : 1);
    name.truncate(name.indexOf(QLatin1Char('=')) < 0 ? name.size() : name.indexOf(QLatin1Char('=')));
    for (const QCommandLineOption& option : own) {
        if (option.names().contains(name))
            return &option;
    }
    return nullptr;
}

// The command line split between the host and Qt, each part beginning with
// argv[0] and ending with a null pointer: the host's own options with their
// values and everything after "--" are the host's, the rest (-platform,
// -display, ...) is Qt's. Qt never sees a host option, so it cannot take one
// for its own (the X11 platform takes -title and --title).
struct SplitCommandLine
{
    std::vector<char*> host;
    std::vector<char*> qt;
};

SplitCommandLine splitCommandLine(int argc, char** argv, const QList<QCommandLineOption>& own)
{
    SplitCommandLine split;
    split.host.push_back(argv[0]);
    split.qt.push_back(argv[0]);
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QLatin1String("--")) {
            // The host has no arguments: its parser refuses what follows.
            split.host.insert(split.host.end(), argv + i, argv + argc);
            break;
        }
        const QCommandLineOption* option = ownOption(arg, own);
        if (!option) {
            split.qt.push_back(argv[i]);
            continue;
        }
        split.host.push_back(argv[i]);
        // Without a next argument the value is missing, which the parser reports.
        if (!option->valueName().isEmpty() && !arg.contains(QLatin1Char('=')) && i + 1 < argc)
            split.host.push_back(argv[++i]);
    }
    split.host.push_back(nullptr);
    split.qt.push_back(nullptr);
    return split;
}

QStringList argumentList(const std::vector<char*>& args)
{
    QStringList list;
    for (const char* arg : args) {
        if (arg)
            list += QString::fromLocal8Bit(arg);
    }
    return list;
}

// A reader that splits lines would take a path holding a line break for two.
bool holdsLineBreak(const QStringList& paths)
{
    for (const QString& path : paths) {
        if (path.contains(QLatin1Char('\n')) || path.contains(QLatin1Char('\r')))
            return true;
    }
    return false;
}

// The platform plug-in that QApplication will load: -platform, else
// QT_QPA_PLATFORM, else the build's default.
QByteArray platformName(int argc, char** argv)
{
    QByteArray name = qgetenv("QT_QPA_PLATFORM");
    for (int i = 1; i + 1 < argc; ++i) {
        if (QByteArray(argv[i]) == "-platform" || QByteArray(argv[i]) == "--platform")
            name = argv[i + 1];
    }
    if (name.isEmpty())
        name = QT_QPA_DEFAULT_PLATFORM_NAME;
    return name;
}

bool hasDisplayArgument(int argc, char** argv)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (QByteArray(argv[i]) == "-display" || QByteArray(argv[i]) == "--display")
            return true;
    }
    return false;
}

// While QApplication starts, a platform that cannot start ends the process with
// one line and the error status, instead of Qt's abort (and its core file).
// Other messages of the start are held back and passed on once it succeeded.
struct HeldMessage
{
    QtMsgType type;
    QByteArray category;
    QString text;
};
QtMessageHandler g_previousHandler = nullptr;
QList<HeldMessage>* g_heldMessages = nullptr;
QByteArray g_platform;

void startupMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtFatalMsg) {
        printLine(stderr, "folvane-host: cannot start the Qt platform \"" +
                              QString::fromLocal8Bit(g_platform) + "\" (DISPLAY \"" +
                              qEnvironmentVariable("DISPLAY") + "\"): no display there?");
        std::_Exit(kExitError);
    }
    if (g_heldMessages)
        g_heldMessages->append({type, QByteArray(context.category), message});
    else if (g_previousHandler)
        g_previousHandler(type, context, message);
}

} // namespace

int main(int argc, char** argv)
{
    // Before anything opens a file: a closed standard descriptor would be taken
    // by the next file or by the display connection, and the result or Qt's
    // warnings would be written into it.
    if (!platform::OpenClosedStandardDescriptors())
        return kExitError;

    QCommandLineParser parser;
    // -title and --title alike, as Qt's own options are written.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        "Runs the Folvane picker and prints the chosen paths, one a line (with --null, each followed by "
        "NUL).\n"
        "A chosen path holding a newline or carriage return is printed only with --null: without it\n"
        "nothing is printed and the status is 2.\n"
        "Exit status: 0 accepted, 1 cancelled, 2 error (also: no display).");
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption helpAll("help-all"); // added with the help option
    const QCommandLineOption single("single", "Single selection: one path, no check boxes.");
    const QCommandLineOption multi("multi", "Multiple selection with check boxes (the default).");
    const QCommandLineOption noFiles("no-files", "List folders only (files are listed by default).");
    const QCommandLineOption checkMode(
        "check-mode", "Rows that take a check mark: 0 files, 1 folders, 2 all (default).", "mode", "2");
    const QCommandLineOption title("title", "Title-bar text.", "text");
    const QCommandLineOption suffix(
        "suffix", "List only files with this suffix (repeatable, or comma-separated).", "suffix");
    const QCommandLineOption center("center", "Centre the dialog on the rectangle x,y,width,height.",
                                    "x,y,w,h");
    const QCommandLineOption modality(
        "modality", "1 application-modal, 0 window-modal, other: non-modal (default 2).", "code");
    const QCommandLineOption windowMode("window-mode", "Show the picker as a plain top-level window.");
    const QCommandLineOption null(QStringList{"0", "null"},
                                  "End each path with a NUL byte instead of a newline (for xargs -0); "
                                  "needed for paths that hold a newline or carriage return.");
    parser.addOptions({single, multi, noFiles, checkMode, title, suffix, center, modality, windowMode, null});

    // The host's options are read before QApplication sees any argument.
    SplitCommandLine split = splitCommandLine(argc, argv,
                                              {help, helpAll, single, multi, noFiles, checkMode, title,
                                               suffix, center, modality, windowMode, null});
    if (!parser.parse(argumentList(split.host)))
        return fail(parser.errorText());
    // Help needs no display.
    if (parser.isSet(help) || parser.isSet(helpAll)) {
        int hostArgc = static_cast<int>(split.host.size()) - 1;
        QCoreApplication core(hostArgc, split.host.data());
        QCoreApplication::setApplicationName("folvane-host");
        parser.process(core);
        return kExitAccepted;
    }
    if (!parser.positionalArguments().isEmpty())
        return fail("unexpected argument " + parser.positionalArguments().front());

    if (parser.isSet(single) && parser.isSet(multi))
        return fail("--single and --multi exclude each other");
    int check = CHECK_ALL;
    if (!parseInt(parser.value(checkMode), &check))
        return fail("--check-mode needs a number");
    if (check < CHECK_FILE_ONLY || check > CHECK_ALL)
        return fail("--check-mode must be 0, 1 or 2, not " + parser.value(checkMode));
    int modalityCode = 2;
    if (parser.isSet(modality) && !parseInt(parser.value(modality), &modalityCode))
        return fail("--modality needs a number");
    int rect[4] = {0, 0, 0, 0};
    if (parser.isSet(center)) {
        const QStringList parts = parser.value(center).split(',');
        if (parts.size() != 4)
            return fail("--center needs x,y,width,height");
        for (int i = 0; i < 4; ++i) {
            if (!parseInt(parts[i].trimmed(), &rect[i]))
                return fail("--center needs four numbers");
        }
    }
    QStringList suffixes;
    for (const QString& value : parser.values(suffix))
        suffixes += value.split(',', Qt::SkipEmptyParts);

    int qtArgc = static_cast<int>(split.qt.size()) - 1;
    char** qtArgv = split.qt.data();
    g_platform = platformName(qtArgc, qtArgv);
    if (g_platform.startsWith("xcb") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        !hasDisplayArgument(qtArgc, qtArgv))
        return fail("no display: DISPLAY is not set (QT_QPA_PLATFORM=offscreen runs without one)");

    QList<HeldMessage> held;
    g_heldMessages = &held;
    g_previousHandler = qInstallMessageHandler(startupMessageHandler);
    QApplication app(qtArgc, qtArgv);
    qInstallMessageHandler(g_previousHandler);
    g_heldMessages = nullptr;
    for (const HeldMessage& message : held) {
        const QMessageLogContext context(nullptr, 0, nullptr, message.category.constData());
        qt_message_output(message.type, context, message.text);
    }
    QApplication::setApplicationName("folvane-host");
    // What Qt did not take is no option of either.
    const QStringList unknown = QApplication::arguments().mid(1);
    if (!unknown.isEmpty())
        return fail((unknown.front().startsWith('-') ? "unknown option " : "unexpected argument ") +
                    unknown.front());

    const QString modulePath = QCoreApplication::applicationDirPath() + "/libFolvane.so";
    std::string loadError;
    void* module = platform::LoadSharedModule(QFile::encodeName(modulePath).toStdString(), &loadError);
    if (!module)
        return fail("cannot load " + modulePath + ": " + QString::fromLocal8Bit(loadError.c_str()));
    const auto getClass =
        reinterpret_cast<PFUNC_GET_CLASS>(platform::SharedModuleSymbol(module, "Get_Class"));
    const auto releaseClass =
        reinterpret_cast<PFUNC_RELEASE_CLASS>(platform::SharedModuleSymbol(module, "Release_Class"));
    if (!getClass || !releaseClass)
        return fail("cannot find " + QString(getClass ? "Release_Class" : "Get_Class") + " in " + modulePath);
    CFolvaneInterface* picker = getClass();
    if (!picker)
        return fail("Get_Class returned no object");

    const int showFiles = parser.isSet(noFiles) ? 0 : 1;
    if (parser.isSet(single))
        picker->Set_Single_Select(showFiles);
    else
        picker->Set_Multi_Select(showFiles, check);
    if (parser.isSet(title))
        picker->Set_Title(parser.value(title).toStdWString());
    if (parser.isSet(suffix))
        picker->Set_Suffix_Filter(suffixes);
    if (parser.isSet(center))
        picker->Set_Center_Rect(rect[0], rect[1], rect[2], rect[3]);
    picker->Set_Modality(modalityCode);
    if (parser.isSet(windowMode))
        picker->Set_Window_Mode();

    // An accepted dialog replaces the list whole; a cancelled one leaves it as
    // it is, so an entry that no path can equal tells the two apart.
    const QString untouched(QChar(0));
    QStringList paths{untouched};
    picker->Show_Dialog(&paths, nullptr);
    const bool accepted = !(paths.size() == 1 && paths.front() == untouched);
    releaseClass(picker);

    if (!accepted)
        return kExitCancelled;
    const bool nullEnds = parser.isSet(null);
    if (!nullEnds && holdsLineBreak(paths))
        return fail(
            "a chosen path holds a newline or carriage return; nothing printed, run with --null (-0)");
    return printPaths(paths, nullEnds ? '\0' : '\n');
}
