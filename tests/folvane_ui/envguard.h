#pragma once
// Sets an environment variable for the life of a scope, then puts the old value back.
#include <QByteArray>
#include <QtGlobal>

class EnvGuard
{
public:
    EnvGuard(const char* name, const QByteArray& value)
        : m_name(name), m_wasSet(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~EnvGuard()
    {
        if (m_wasSet)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;

    static void unset(const char* name) { qunsetenv(name); }

private:
    const char* m_name;
    bool m_wasSet;
    QByteArray m_old;
};
