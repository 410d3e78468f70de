#include "ConnectionSettings.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>

#include "QsEnvironment.h"
#include "QsProfile.h"

namespace qs::db {

namespace {
QString Read(const char* key, const char* fallback, const std::string& profile) {
    char buffer[1024];
    GetPrivateProfileString(kProfileSection, key, fallback, buffer, sizeof buffer, profile.c_str());
    return QString::fromUtf8(buffer);
}

// The seconds a wait's text means: a whole number of seconds, or one
// followed by a unit of seconds, minutes or hours (blanks between them
// allowed, any case); none for anything else. *plain tells the bare number.
// A number past the longest wait is that wait.
std::optional<std::int64_t> SecondsOf(std::string_view text, bool* plain) {
    std::int64_t number = 0;
    std::size_t i = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        number = std::min<std::int64_t>(number * 10 + (text[i] - '0'), ConnectionSettings::kLongestWaitSeconds);
    if (i == 0) return std::nullopt;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    std::string unit;
    for (; i < text.size(); ++i) unit += static_cast<char>(text[i] >= 'A' && text[i] <= 'Z' ? text[i] - 'A' + 'a' : text[i]);
    *plain = text.find_first_not_of("0123456789") == std::string_view::npos;
    static const struct {
        const char* names[5];
        int seconds;
    } kUnits[] = {{{"s", "sec", "secs", "second", "seconds"}, 1},
                  {{"m", "min", "mins", "minute", "minutes"}, 60},
                  {{"h", "hr", "hrs", "hour", "hours"}, 3600}};
    if (unit.empty()) return number;
    for (const auto& u : kUnits)
        for (const char* name : u.names)
            if (unit == name) return number * u.seconds;
    return std::nullopt;
}

// A wait's setting, in seconds from 0 to the longest the watch counts: the
// key's whole number of seconds, or the time it gives with a unit, or
// defaultSeconds where it has none (or an empty one) or cannot be
// understood. A value that is not a bare number is told once, naming the
// profile, the key and what is taken: the same profile read elsewhere may
// take only the leading digits of "10 minutes", or nothing of "abc".
int ReadWait(const std::string& profile, const char* key, int defaultSeconds) {
    const std::optional<std::string> value = qs::profile::ReadValue(profile, kProfileSection, key);
    if (!value || value->empty()) return defaultSeconds;
    bool plain = false;
    const std::optional<std::int64_t> seconds = SecondsOf(*value, &plain);
    const int taken = seconds ? static_cast<int>(std::min<std::int64_t>(*seconds, ConnectionSettings::kLongestWaitSeconds))
                              : defaultSeconds;
    if (!plain) {
        const std::string setting = std::string(key) + "=" + *value + " in [" + kProfileSection + "] of " +
                                    qs::profile::ResolvePath(profile);
        const std::string takenWords =
            taken == 0 ? std::string("0 seconds (no limit)") : std::to_string(taken) + (taken == 1 ? " second" : " seconds");
        qs::profile::TellValueTaken(profile, kProfileSection, key,
                                    seconds ? "The setting " + setting + " is taken as " + takenWords + "."
                                            : "The setting " + setting +
                                                  " is not a whole number of seconds, nor a time such as \"5 min\" "
                                                  "or \"2h\": its default, " + takenWords + ", is taken instead.");
    }
    return taken;
}
}  // namespace

ConnectionSettings ConnectionSettings::SQLiteFile(const QString& path) {
    ConnectionSettings s;
    s.engine = Engine::SQLite;
    s.file = path;
    return s;
}

ConnectionSettings ConnectionSettings::Server(const QString& host, int port, const QString& database,
                                              const QString& user) {
    ConnectionSettings s;
    s.engine = Engine::PostgreSQL;
    s.host = host;
    s.port = port;
    s.database = database;
    s.user = user;
    return s;
}

QString ConnectionSettings::DefaultFile() {
    return QString::fromStdString(qs::env::UserDataDirectory()) + "/enterprise.qsdb";
}

ConnectionSettings ConnectionSettings::FromProfile(const std::string& profile) {
    ConnectionSettings s;
    const QString engine = Read("Engine", "SQLite", profile);
    if (engine.compare("PostgreSQL", Qt::CaseInsensitive) == 0 || engine.compare("Postgres", Qt::CaseInsensitive) == 0) {
        s.engine = Engine::PostgreSQL;
        s.host = Read("Host", "localhost", profile);
        s.port = static_cast<int>(GetPrivateProfileInt(kProfileSection, "Port", 5432, profile.c_str()));
        s.database = Read("Database", "quillstone", profile);
        s.user = Read("User", "", profile);
        s.options = Read("Options", "", profile);
        s.answerWaitSeconds = ReadWait(profile, "AnswerWait", kDefaultAnswerWaitSeconds);
        s.fullServerWaitSeconds = ReadWait(profile, "FullServerWait", kDefaultFullServerWaitSeconds);
    } else {
        s.file = Read("File", "", profile);
        if (s.file.isEmpty()) s.file = DefaultFile();
    }
    return s;
}

bool ConnectionSettings::WriteToProfile(const std::string& profile) const {
    const char* p = profile.c_str();
    auto put = [p](const char* key, const QString& value) {
        return WritePrivateProfileString(kProfileSection, key, value.toUtf8().constData(), p) != 0;
    };
    if (engine == Engine::SQLite) return put("Engine", "SQLite") && put("File", file);
    return put("Engine", "PostgreSQL") && put("Host", host) && put("Port", QString::number(port)) &&
           put("Database", database) && put("User", user) && put("Options", options) &&
           put("AnswerWait", QString::number(answerWaitSeconds)) &&
           put("FullServerWait", QString::number(fullServerWaitSeconds));
}

QString ConnectionSettings::Describe() const {
    if (engine == Engine::SQLite) return file;
    return QString("%1@%2:%3/%4").arg(user.isEmpty() ? QString("(login)") : user, host).arg(port).arg(database);
}

}  // namespace qs::db
