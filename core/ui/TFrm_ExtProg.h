#pragma once
// "externe Programm starten": the installation's list of further programs
// (kept in KISTENHOF.INI, core/app/ExterneProgramme), started with the
// tenant's data directory and name as their arguments; the window waits
// until the program ends.

#include "core/ui/TFrm_Standard.h"

#include <QString>

#include <functional>

class QListWidget;
class QPushButton;

namespace kh {

class TFrm_ExtProg : public TFrm_Standard
{
    Q_OBJECT
public:
    TFrm_ExtProg(const QString& iniDatei, const QString& programmVerzeichnis, const QString& datenVerzeichnis,
                 const QString& mandantName, QWidget* parent = nullptr);

    QPushButton* BB_Plus = nullptr;
    QPushButton* BB_Minus = nullptr;
    QPushButton* BB_Start = nullptr;
    QListWidget* Lb_Programme = nullptr;

    // The program "Hinzufügen" adds; empty when the dialog was cancelled.
    // The program asks with a file dialog in the program directory.
    std::function<QString()> programmWaehlen;

    QStringList programme() const;

    void BB_PlusClick();
    void BB_MinusClick();
    void BB_StartClick();
    void FormClose() override;

private:
    QString m_ini;
    QString m_datenVerzeichnis;
    QString m_mandant;
};

} // namespace kh
