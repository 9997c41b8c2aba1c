#pragma once
// The protocol file of a run ("protokoll.log" in the working directory): one
// time-stamped line per event, every physical line with its own stamp, CR LF,
// flushed line by line so that a killed run leaves everything up to its end.

#include <QFile>
#include <QString>

#include <functional>

namespace kh::ledgerconv {

class TProtocol
{
public:
    // append: keep the old lines; otherwise the file is created anew.
    TProtocol(const QString& fileName, bool append);
    // A protocol that writes nowhere (the benchmark's null sink).
    TProtocol();
    ~TProtocol();

    void WriteLine(const QString& text);
    bool isOpen() const { return m_file.isOpen(); }
    // The time stamp of a line; replaceable for tests.
    std::function<QString()> stamp;

private:
    QFile m_file;
};

} // namespace kh::ledgerconv
