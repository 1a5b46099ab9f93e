#pragma once

#include <QString>

#include <exception>
#include <string>

// The root of the program's exception family. Event handlers let these escape;
// the application shows them with its standard error message.
class Exception : public std::exception
{
public:
    explicit Exception(const QString &message) : m_message(message), m_utf8(message.toStdString())
    { }

    const QString &Message() const { return m_message; }
    const char *what() const noexcept override { return m_utf8.c_str(); }

private:
    QString m_message;
    std::string m_utf8;
};

// Raised when a worker thread cannot be created or started.
class EThread : public Exception
{
public:
    using Exception::Exception;
};
