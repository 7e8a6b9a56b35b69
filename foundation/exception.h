#pragma once
#include <cstdint>
#include <string>

#include "foundation/object.h"

namespace ZT {

// A bad argument. The text is a literal and is not owned.
class Error : public Object
{
public:
    explicit Error(const wchar_t* message);
    Error(const Error& other);
    ~Error() override;

    const wchar_t* GetErrMsg() const;

private:
    const wchar_t* m_message;
};

// A failure with an owned text.
class Exception : public Object
{
public:
    explicit Exception(const wchar_t* message);
    explicit Exception(const std::wstring& message);
    Exception(const Exception& other);
    ~Exception() override;

    const wchar_t* GetErrMsg() const;

private:
    std::wstring m_message;
};

// A failed platform or runtime call, with its error number.
class SystemException : public Exception
{
public:
    SystemException(const wchar_t* message, std::int32_t errNum);
    SystemException(const std::wstring& message, std::int32_t errNum);
    SystemException(const SystemException& other);
    ~SystemException() override;

    std::int32_t GetErrNum() const;

private:
    std::int32_t m_errNum;
};

} // namespace ZT
