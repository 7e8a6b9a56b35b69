// The exception classes: what they keep and which handlers catch them; and the tests' helper
// that takes what a call threw.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <type_traits>

#include "foundation/exception.h"
#include "support/thrown.h"

namespace {

// A named array has one fixed address, so tests can check by pointer whether an exception kept the
// very pointer it was given.
const wchar_t kText[] = L"Thread::Join()#WaitForSingleObject fails.";

// Which of the handlers, tried in the order written, takes the thrown object.
template <typename Thrown> std::string CaughtBy(const Thrown& thrown)
{
    // The order matters: SystemException derives from Exception and all of them from Object, so a
    // base handler placed earlier would take the derived types too. The throw copies the object by
    // its static type, which is why callers pass the exact class, and the copy is not const, so
    // these non-const handlers can bind to it.
    try {
        throw thrown;
    } catch (ZT::SystemException&) {
        return "SystemException";
    } catch (ZT::Exception&) {
        return "Exception";
    } catch (ZT::Error&) {
        return "Error";
    } catch (ZT::Object&) {
        return "Object";
    } catch (...) {
        return "other";
    }
}

} // namespace

// Both arguments are pointers, so EXPECT_EQ compares addresses and not characters. An Error does
// not own its text: whoever throws one must pass text that outlives every copy, such as a literal
// or a static array.
TEST(Error, KeepsAndCopiesThePointer)
{
    const ZT::Error error(kText);
    EXPECT_EQ(kText, error.GetErrMsg());
    const ZT::Error copy(error);
    EXPECT_EQ(kText, copy.GetErrMsg());
}

TEST(SystemException, KeepsItsOwnCopyOfTheText)
{
    // On the heap so that the test can end the source's life while both exceptions still exist.
    auto source = std::make_unique<std::wstring>(L"File::Delete()#DeleteFile fails.");
    const ZT::SystemException e(*source, 2);
    const ZT::SystemException copy(e);
    *source = L"changed";
    // From here on an exception that had only kept a pointer into the source would read freed
    // memory.
    source.reset();
    EXPECT_STREQ(L"File::Delete()#DeleteFile fails.", e.GetErrMsg());
    EXPECT_STREQ(L"File::Delete()#DeleteFile fails.", copy.GetErrMsg());
    EXPECT_NE(e.GetErrMsg(), copy.GetErrMsg()); // each owns its text
    EXPECT_EQ(2, copy.GetErrNum());
}

TEST(SystemException, FromALiteralCopiesTheText)
{
    wchar_t buffer[] = L"abc";
    const ZT::SystemException e(buffer, 5);
    // Changing the buffer tells a copy from a kept pointer: a kept pointer would now read "xbc".
    buffer[0] = L'x';
    EXPECT_STREQ(L"abc", e.GetErrMsg());
    EXPECT_NE(static_cast<const wchar_t*>(buffer), e.GetErrMsg());
    // Built after the change, so it starts with the new first letter.
    const ZT::Exception plain(buffer);
    EXPECT_STREQ(L"xbc", plain.GetErrMsg());
}

TEST(Exceptions, WhatCatchesWhat)
{
    EXPECT_EQ("SystemException", CaughtBy(ZT::SystemException(kText, 1)));
    EXPECT_EQ("Exception", CaughtBy(ZT::Exception(kText)));
    EXPECT_EQ("Error", CaughtBy(ZT::Error(kText)));
}

TEST(Exceptions, ExceptionHandlerTakesSystemExceptionButNotError)
{
    bool systemCaught = false;
    try {
        throw ZT::SystemException(kText, 1);
    } catch (ZT::Exception& e) {
        systemCaught = true;
        // Compared as text, because a SystemException holds its own copy at another address; the
        // Error further down is compared by pointer.
        EXPECT_STREQ(kText, e.GetErrMsg());
    }
    EXPECT_TRUE(systemCaught);

    bool errorPassed = false;
    try {
        // The inner handler must let the Error go by. Were Error derived from Exception, the inner
        // handler would record a failure and the outer one would never set errorPassed.
        try {
            throw ZT::Error(kText);
        } catch (ZT::Exception&) {
            ADD_FAILURE() << "an Exception handler caught an Error";
        }
    } catch (ZT::Error& e) {
        errorPassed = true;
        EXPECT_EQ(kText, e.GetErrMsg());
    }
    EXPECT_TRUE(errorPassed);
}

// Object is the common base, so one handler for it covers both families; the counter shows that
// neither throw was missed.
TEST(Exceptions, ObjectHandlerTakesBoth)
{
    int caught = 0;
    try {
        throw ZT::SystemException(kText, 1);
    } catch (ZT::Object&) {
        ++caught;
    }
    try {
        throw ZT::Error(kText);
    } catch (ZT::Object&) {
        ++caught;
    }
    EXPECT_EQ(2, caught);
}

TEST(SystemException, NumbersPrintAsSignedDecimals)
{
    struct Case
    {
        // Signed, so a code with its top bit set comes out negative: 0xC0000005 is 3221225477, and
        // less 4294967296 that is -1073741819.
        std::int32_t number;
        const wchar_t* printed;
    };
    const Case cases[] = {
        {-1, L"-1"},
        {static_cast<std::int32_t>(0xC0000005u), L"-1073741819"}, // a structured-exception code
        {183, L"183"},
    };
    for (const Case& c : cases) {
        const ZT::SystemException e(kText, c.number);
        EXPECT_EQ(c.number, e.GetErrNum());
        EXPECT_EQ(c.printed, std::to_wstring(e.GetErrNum()));
    }
}

// Unrelated apart from Object, every one with a virtual destructor.
static_assert(std::is_base_of<ZT::Object, ZT::Error>::value, "Error is an Object");
// Checked at compile time, so a change to the hierarchy stops the build before a handler silently
// takes more or less than it did.
static_assert(std::is_base_of<ZT::Exception, ZT::SystemException>::value, "SystemException is an Exception");
static_assert(!std::is_base_of<ZT::Exception, ZT::Error>::value, "Error is no Exception");
// Needed wherever such an object is deleted through a pointer to one of its bases.
static_assert(std::has_virtual_destructor<ZT::Object>::value &&
                  std::has_virtual_destructor<ZT::Error>::value &&
                  std::has_virtual_destructor<ZT::Exception>::value &&
                  std::has_virtual_destructor<ZT::SystemException>::value,
              "virtual destructors");

// The tests' own way to take what a call threw: a call that throws nothing is a failure of the
// test, and an exception of another type is not taken for the one asked for.
TEST(ThrownHelper, NothingThrownFailsTheTestAndOtherTypesPassThrough)
{
    // The macro wants exactly one nonfatal failure, containing this text. The inner EXPECT_EQ has
    // to pass, so that the helper's own report is the only one; a second failure would fail the
    // test.
    EXPECT_NONFATAL_FAILURE(EXPECT_EQ(testing_support::kNothingThrown, testing_support::ErrorNumberOf([] {})),
                            "the call threw nothing");
    EXPECT_NONFATAL_FAILURE(EXPECT_TRUE(testing_support::ErrorOf<ZT::Error>([] {}).message.empty()),
                            "the call threw nothing");
    // The helpers take only the type they look for, so these exceptions leave them and reach
    // EXPECT_THROW.
    EXPECT_THROW(testing_support::ErrorNumberOf([] { throw ZT::Error(kText); }), ZT::Error);
    EXPECT_THROW(testing_support::ErrorOf<ZT::Error>([] { throw ZT::Exception(kText); }), ZT::Exception);

    // Asking for the base class also takes the derived object, but the number is filled in by the
    // type asked for, not by the type thrown: the 5 is not reported here, while ErrorNumberOf
    // below returns it.
    const testing_support::ThrownError system =
        testing_support::ErrorOf<ZT::Exception>([] { throw ZT::SystemException(kText, 5); });
    EXPECT_EQ(kText, system.message);
    EXPECT_EQ(0, system.number); // taken as an Exception, which has no number
    EXPECT_EQ(5, testing_support::ErrorNumberOf([] { throw ZT::SystemException(kText, 5); }));
    EXPECT_EQ(kText, testing_support::ErrorOf<ZT::Error>([] { throw ZT::Error(kText); }).message);
}
