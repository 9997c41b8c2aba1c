// The OK and cancel buttons of the chooser dialogs.

#include "core/ui/DialogButtons.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QPushButton>

using namespace kh;

// Covers both forms of makeOkCancelButtons by counting the dialog's signals and the calls of the
// check.
TEST(OkCancelButtons, OkAcceptsUnlessTheDialogChecksTheChoiceItself)
{
    struct Fall
    {
        const char* was;
        bool eigenesOk;
        QString abbruch;
    };
    for (const Fall& f : {Fall{"accepting", false, QString()}, Fall{"own check", true, QStringLiteral("Abbruch")}}) {
        SCOPED_TRACE(f.was);
        QDialog dialog;
        int geprueft = 0, angenommen = 0, verworfen = 0;
        QObject::connect(&dialog, &QDialog::accepted, [&] { ++angenommen; });
        QObject::connect(&dialog, &QDialog::rejected, [&] { ++verworfen; });
        // A callback replaces accepting: OK then only runs it, and closing the dialog is left to
        // the callback. Without one, OK accepts directly.
        const OkCancelButtons b = f.eigenesOk
            ? makeOkCancelButtons(&dialog, &dialog, f.abbruch, [&] { ++geprueft; })
            : makeOkCancelButtons(&dialog, &dialog);
        EXPECT_EQ(b.cancel->text(), f.eigenesOk ? f.abbruch : QStringLiteral("Abbrechen"));
        // Push buttons in a QDialog are autoDefault unless told otherwise, and Enter in another
        // field could then press one.
        EXPECT_FALSE(b.ok->autoDefault());
        EXPECT_FALSE(b.cancel->autoDefault());
        b.ok->click();
        EXPECT_EQ(geprueft, f.eigenesOk ? 1 : 0);
        EXPECT_EQ(angenommen, f.eigenesOk ? 0 : 1);
        // The dialog is never shown, so cancel can still be clicked after OK has accepted.
        b.cancel->click();
        EXPECT_EQ(verworfen, 1);
    }
}
