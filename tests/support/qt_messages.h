// What Qt prints through its message handler, for tests that check it printed nothing.
#pragma once

#include <QtGlobal>
#include <string>
#include <vector>

// Collects Qt's warnings and worse while alive.
class QtMessages {
  public:
    QtMessages() { previous_ = qInstallMessageHandler(&QtMessages::Handle); }
    ~QtMessages() { qInstallMessageHandler(previous_); }
    QtMessages(const QtMessages&) = delete;
    QtMessages& operator=(const QtMessages&) = delete;
    static std::vector<std::string>& Seen() {
        static std::vector<std::string> seen;
        return seen;
    }
    // Every message seen, one a line.
    static std::string Joined() {
        std::string all;
        for (const std::string& line : Seen()) all += line + "\n";
        return all;
    }

  private:
    static void Handle(QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type != QtDebugMsg && type != QtInfoMsg) Seen().push_back(text.toStdString());
    }
    QtMessageHandler previous_ = nullptr;
};
