/*
 * Copies the parameter row into plain members, fetching each column through the caller's callback
 * and converting it there. The option strings are read first because the single flags and the
 * sales mode are derived from them by position.
 */
#include "core/app/ParameterValues.h"

#include <exception>

namespace kh {

// Options count from 1 but the string from 0: in "0110" option 2 reads index 1 and is on, while
// options 0 and 5 give a null QChar and so count as off.
QChar optionChar(const QString& options, int n)
{
    return (n >= 1 && n <= options.size()) ? options.at(n - 1) : QChar();
}

bool optionOn(const QString& options, int n)
{
    return optionChar(options, n) == u'1';
}

void assignParameterValues(ParameterValues& v, const ParameterField& field)
{
    const auto text = [&](const char* column) { return field(QString::fromLatin1(column)).toString(); };
    const auto integer = [&](const char* column) { return field(QString::fromLatin1(column)).toInt(); };
    const auto date = [&](const char* column) { return field(QString::fromLatin1(column)).toDate(); };

    // Up to PA_GELDKONTO nothing is caught: a missing column throws to the caller and leaves v
    // partly filled.
    v.ekOptionen = text("PA_EK");
    v.vkOptionen = text("PA_VK");
    v.stOptionen = text("PA_ST");
    for (int i = 0; i < 10; ++i)
        v.faktor[i] = Currency::fromVariant(field(QStringLiteral("PA_FAKTOR%1").arg(i + 1)));
    for (int i = 0; i < 10; ++i)
        v.aufschlag[i] = Currency::fromVariant(field(QStringLiteral("PA_AUFSCHLAG%1").arg(i + 1)));
    v.pfandStellenLaenge = integer("PA_SP_PF_LA");
    v.pfandStelleVon = integer("PA_SP_PF_VS");
    v.pfandStelleBis = integer("PA_SP_PF_BS");
    v.vkOption9 = optionOn(v.vkOptionen, 9);
    v.vkOption10 = optionOn(v.vkOptionen, 10);
    v.ekOption4 = optionOn(v.ekOptionen, 4);
    v.ekOption6 = optionOn(v.ekOptionen, 6);
    // Several modes set: the highest wins; none set: the mode stays.
    if (optionOn(v.vkOptionen, 46))
        v.vkModus = 0;
    if (optionOn(v.vkOptionen, 47))
        v.vkModus = 1;
    if (optionOn(v.vkOptionen, 48))
        v.vkModus = 2;
    v.geldkonto = text("PA_GELDKONTO");

    // Columns added in later database versions.
    try {
        // The order decides what an older row still fills: without PA_SPRACHE, ursprungsland is
        // already new, but everything from sprache to sysPass keeps its value.
        v.ursprungsland = text("PA_URSPRUNGSLAND");
        v.sprache = integer("PA_SPRACHE");
        v.gjahrVon = date("PA_GJAHRVON");
        v.gjahrBis = date("PA_GJAHRBIS");
        // An empty start date gives year 0.
        v.gjahr = v.gjahrVon.isValid() ? v.gjahrVon.year() : 0;
        v.abgBis = date("PA_ABGBIS");
        v.sysPass = text("PA_SYSPASS");
    } catch (const std::exception&) {
    }
}

} // namespace kh
