/*
 * Carries failure texts in two unrelated branches: Error keeps the caller's pointer, Exception
 * copies the text, and SystemException adds a number. A handler for Exception also catches
 * SystemException, but not Error.
 */
#include "foundation/exception.h"

namespace ZT {

// Copies share this pointer, so the text must outlive them all.
Error::Error(const wchar_t* message) : m_message(message) {}
Error::Error(const Error& other) = default;
Error::~Error() = default;
const wchar_t* Error::GetErrMsg() const
{
    return m_message;
}

Exception::Exception(const wchar_t* message) : m_message(message) {}
Exception::Exception(const std::wstring& message) : m_message(message) {}
Exception::Exception(const Exception& other) = default;
Exception::~Exception() = default;
const wchar_t* Exception::GetErrMsg() const
{
    // The pointer is valid only while this object lives.
    return m_message.c_str();
}

SystemException::SystemException(const wchar_t* message, std::int32_t errNum)
    : Exception(message), m_errNum(errNum)
{
}
SystemException::SystemException(const std::wstring& message, std::int32_t errNum)
    : Exception(message), m_errNum(errNum)
{
}
SystemException::SystemException(const SystemException& other) = default;
SystemException::~SystemException() = default;
std::int32_t SystemException::GetErrNum() const
{
    return m_errNum;
}

} // namespace ZT
