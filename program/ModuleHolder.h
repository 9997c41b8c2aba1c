#pragma once
// The data modules are no QObjects: the program owns each through a holder,
// named after the module's instance. Where the module has a global pointer
// the holder sets it and clears it again when the module goes, so nothing
// reaches a module that is gone.

#include <QObject>
#include <QString>

#include <utility>

class TDM_DB;

namespace kh {

template<class Module>
class ModuleHolder : public QObject
{
public:
    template<class... Args>
    ModuleHolder(QObject* owner, const char* name, Module** global, Args&&... args)
        : QObject(owner)
        , module(std::forward<Args>(args)...)
        , m_global(global)
    {
        if (name)
            setObjectName(QString::fromLatin1(name));
        if (m_global)
            *m_global = &module;
    }
    ~ModuleHolder() override
    {
        if (m_global && *m_global == &module)
            *m_global = nullptr;
    }
    Module module;

private:
    Module** m_global;
};

// The central data module; throws "Das zentrale Datenmodul fehlt." while
// the program has none.
TDM_DB& centralModule();

} // namespace kh
