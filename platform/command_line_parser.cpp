// Reading a command line with QCommandLineParser, which needs no application object.
#include "platform/command_line_parser.h"

#include <QCommandLineParser>
#include <QStringList>
#include <algorithm>

namespace {

struct QtOption {
    const char* name;
    bool takesValue;
};

// The options Qt takes out of the command line when the windowing layer starts: its own, its
// widgets' and its X11 platform's.
constexpr QtOption kQtOptions[] = {
    {"platform", true},
    {"platformpluginpath", true},
    {"platformtheme", true},
    {"plugin", true},
    {"qwindowgeometry", true},
    {"geometry", true},
    {"qwindowtitle", true},
    {"title", true},
    {"qwindowicon", true},
    {"icon", true},
    {"session", true},
    {"display", true},
    {"name", true},
    {"visual", true},
    {"style", true},
    {"stylesheet", true},
    {"qmljsdebugger", true},
    {"reverse", false},
    {"testability", false},
    {"widgetcount", false},
    {"nograb", false},
    {"dograb", false},
};

// Each byte as one character and back: names of files on the command line need not be valid
// in any encoding, and option names are plain ASCII either way.
QString Bytes(const std::string& text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

std::string Bytes(const QString& text) {
    return text.toLatin1().toStdString();
}

QCommandLineOption OptionOf(const QStringList& names, bool takesValue) {
    return takesValue ? QCommandLineOption(names, QString(), QStringLiteral("value"))
                      : QCommandLineOption(names);
}

// The argument as the user wrote the unknown option, without a value after "=".
std::string AsWritten(std::span<const std::string> arguments, const QString& name) {
    for (const std::string& argument : arguments) {
        if (argument == "--") break;
        const std::string word = argument.substr(0, argument.find('='));
        const std::size_t dashes = word.rfind("--", 0) == 0 ? 2 : 1;
        if (word.size() > dashes && word[0] == '-' && word.substr(dashes) == Bytes(name)) {
            return word;
        }
    }
    return (name.size() == 1 ? "-" : "--") + Bytes(name);
}

std::string MistakeOf(const QCommandLineParser& parser, std::span<const std::string> arguments) {
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty()) return "unknown option '" + AsWritten(arguments, unknown.front()) + "'";
    // Qt's words, for an option that lacks its value.
    return parser.errorText().toStdString();
}

}  // namespace

ParsedArguments ParseArguments(std::span<const std::string> arguments,
                               std::span<const ProgramOption> options) {
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const QtOption& option : kQtOptions) {
        parser.addOption(OptionOf({QString::fromLatin1(option.name)}, option.takesValue));
    }
    for (const ProgramOption& option : options) {
        QStringList names{QString::fromLatin1(option.longName)};
        if (option.shortName != nullptr) names.prepend(QString::fromLatin1(option.shortName));
        parser.addOption(OptionOf(names, option.takesValue));
    }
    QStringList words{QStringLiteral("program")};
    for (const std::string& argument : arguments) words << Bytes(argument);

    ParsedArguments parsed;
    if (!parser.parse(words)) parsed.mistake = MistakeOf(parser, arguments);
    // Found names come in the order given, a short name as written; an option given twice
    // has a value for each time.
    std::vector<int> seen(options.size(), 0);
    for (const QString& found : parser.optionNames()) {
        const auto option =
            std::find_if(options.begin(), options.end(), [&found](const ProgramOption& o) {
                return found == QLatin1String(o.longName) ||
                       (o.shortName != nullptr && found == QLatin1String(o.shortName));
            });
        if (option == options.end()) continue;
        const auto index = static_cast<std::size_t>(option - options.begin());
        const QStringList values = parser.values(QString::fromLatin1(option->longName));
        const int time = seen[index]++;
        parsed.options.push_back(
            {option->longName, time < values.size() ? Bytes(values[time]) : std::string()});
    }
    for (const QString& word : parser.positionalArguments())
        parsed.positional.push_back(Bytes(word));
    return parsed;
}
