#pragma once
// The option flag strings of the parameter row (PA_VK sales, PA_EK purchase,
// PA_ST general options): their captions, where the parameter window shows
// them, the interlocks between them, and the check of the deposit digits.

#include <QString>
#include <QStringList>

namespace kh {

enum class OptionFamily { VK, EK, ST };

// How many options of each string the parameter window reads and writes;
// characters behind them are kept.
constexpr int VkOptionCount = 70;
constexpr int EkOptionCount = 29;
constexpr int StOptionCount = 37;
int optionCount(OptionFamily family);

// "CB_VK_", "CB_EK_", "CB_ST_": check box n is named prefix + n.
QString optionPrefix(OptionFamily family);
// The caption of option n (1-based); empty outside the family's range.
QString optionCaption(OptionFamily family, int n);
// Page and group of the settings tree where option n stands, e.g.
// "Verkauf/Preisfindung"; hidden options carry "(verborgen)".
QString optionPlace(OptionFamily family, int n);
bool optionHidden(OptionFamily family, int n);

// Sets character n of an option string to "1" or "0"; a shorter string is
// first filled up with "0".
void setOptionChar(QString& options, int n, bool on);

// Sales options 46, 47, 48 exclude each other; clicking 49 or 50 applies the
// rule of 46; clicking 13 sets 29 to the opposite of 13. checked(n) reads a
// box, set(n, on) changes one.
template<class Checked, class Set>
void applyOptionInterlock(OptionFamily family, int clicked, Checked checked, Set set)
{
    if (family != OptionFamily::VK)
        return;
    const int partie[] = {46, 47, 48};
    if ((clicked == 46 || clicked == 47 || clicked == 48) && checked(clicked)) {
        for (int other : partie)
            if (other != clicked)
                set(other, false);
    }
    if ((clicked == 49 || clicked == 50) && checked(46)) {
        set(47, false);
        set(48, false);
    }
    if (clicked == 13)
        set(29, !checked(13));
}

// The deposit digits of a main-article number (general option 3): length L,
// first position V, last position B.
enum class PfandStellenFehler { Keiner, Laenge, VonStelle };
PfandStellenFehler checkPfandStellen(int laenge, int von, int bis);

} // namespace kh
