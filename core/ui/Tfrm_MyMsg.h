#pragma once
// The system's own message box: a header line, a text, one of four pictures
// and any combination of the buttons OK, "Ja", "Nein" and Cancel.

#include <QDialog>
#include <QString>

#include <cstdint>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace kh {

// Button bits of ShowMyMessage.
enum MyMsgButton : std::uint8_t { MyMsgOk = 1, MyMsgCancel = 2, MyMsgJa = 4, MyMsgNein = 8 };

// Answers of ShowMyMessage.
enum MyMsgAnswer : std::int16_t {
    MyMsgAnswerCancel = 0, // Cancel, or the box was closed otherwise
    MyMsgAnswerOk = 1,
    MyMsgAnswerJa = 2,
    MyMsgAnswerNein = 3,
};

// Which buttons a bit set shows and where OK and Cancel stand: OK moves right
// into the place of a missing "Ja", Cancel moves left into the place of a
// missing "Nein".
struct MyMsgButtonLayout
{
    bool ok = false;
    bool ja = false;
    bool nein = false;
    bool cancel = false;
    int okLeft = 0;
    int cancelLeft = 0;
};
MyMsgButtonLayout myMsgButtonLayout(std::uint8_t buttons);

class Tfrm_MyMsg : public QDialog
{
    Q_OBJECT
public:
    // iconKind: 0 OK, 1 Cancel, 2 Help, 3 Hinweis; any other value shows no picture.
    Tfrm_MyMsg(const QString& header, const QString& text, std::uint8_t iconKind,
               std::uint8_t buttons, QWidget* parent = nullptr);

    std::int16_t answer() const { return m_answer; }

    QLabel* imCancel = nullptr;
    QLabel* imOK = nullptr;
    QLabel* ImHelp = nullptr;
    QLabel* ImHinweis = nullptr;
    QLabel* ST_Header = nullptr;
    QPlainTextEdit* MM_text = nullptr;
    QPushButton* SB_OK = nullptr;
    QPushButton* SB_Ja = nullptr;
    QPushButton* SB_Nein = nullptr;
    QPushButton* SB_Cancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void answerWith(std::int16_t answer);
    std::int16_t m_answer = MyMsgAnswerCancel;
};

// Shows the box modally and returns the answer (see MyMsgAnswer).
std::int16_t ShowMyMessage(const QString& header, const QString& text, std::uint8_t iconKind,
                           std::uint8_t buttons);

} // namespace kh
