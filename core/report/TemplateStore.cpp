#include "core/report/TemplateStore.h"

#include "core/base/DwFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kh::report {

QStringList listTemplates(const QString& dir, const QString& mask)
{
    QStringList names;
    kh::dwListFiles(dir, mask, names, false);
    names.sort(Qt::CaseInsensitive);
    return names;
}

bool isPlainFileName(const QString& name)
{
    if (name.trimmed().isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (QChar c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            return false;
    return true;
}

QString renamedTemplateName(const QString& answer)
{
    const QString name = answer.trimmed();
    if (!isPlainFileName(name))
        return {};
    const QString base = QFileInfo(name).completeBaseName();
    const int dot = int(name.lastIndexOf(QLatin1Char('.')));
    const QString stem = dot > 0 ? name.left(dot) : (base.isEmpty() ? name : base);
    if (!isPlainFileName(stem))
        return {};
    return stem + QStringLiteral(".rtm");
}

QString templatePath(const QString& dir, const QString& name)
{
    if (!isPlainFileName(name))
        return {};
    return QDir(dir).filePath(name);
}

bool renameTemplate(const QString& dir, const QString& oldName, const QString& newName)
{
    const QString from = templatePath(dir, oldName);
    const QString to = templatePath(dir, newName);
    if (from.isEmpty() || to.isEmpty())
        return false;
    return QFile::rename(from, to);
}

bool deleteTemplate(const QString& dir, const QString& name)
{
    const QString path = templatePath(dir, name);
    return !path.isEmpty() && QFile::remove(path);
}

} // namespace kh::report
