#pragma once

#include "support/async_test.h"

#include "platform/app_error.h"

#include <QString>
#include <QtTest/QTest>

#include <exception>
#include <optional>
#include <source_location>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>

#if __has_include(<cxxabi.h>)
#include <cxxabi.h>
#include <cstdlib>
#endif

namespace failure_of_detail {

inline std::string readableTypeName(const std::type_info& type) {
#if __has_include(<cxxabi.h>)
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    if (status == 0 && demangled) {
        std::string name(demangled);
        std::free(demangled);
        return name;
    }
#endif
    return type.name();
}

template <typename T>
struct IsTask : std::false_type {};
template <typename T>
struct IsTask<QCoro::Task<T>> : std::true_type {};

// A task runs through runTask; a callable runs as it is (it calls runTask
// itself), or its task runs when it returns one.
template <typename Work>
void run(Work&& work, const std::source_location& where) {
    using Plain = std::remove_cvref_t<Work>;
    if constexpr (IsTask<Plain>::value) {
        runTask(std::forward<Work>(work), async_test::taskLimit(), where);
    } else if constexpr (IsTask<std::remove_cvref_t<std::invoke_result_t<Work>>>::value) {
        runTask(std::forward<Work>(work)(), async_test::taskLimit(), where);
    } else {
        std::forward<Work>(work)();
    }
}

inline void fail(const std::string& message, const std::source_location& where) {
    QTest::qFail(message.c_str(), where.file_name(), int(where.line()));
}

}  // namespace failure_of_detail

// The exception a piece of work threw, kept whole: `->` reads it as E, and
// `as<Derived>()` reaches what a subclass adds (an error's kind, say).
template <typename E>
class Caught {
public:
    Caught() = default;
    explicit Caught(std::exception_ptr thrown) : m_thrown(std::move(thrown)) {
        try {
            std::rethrow_exception(m_thrown);
        } catch (const E& error) {
            m_error = &error;  // lives in the object m_thrown keeps
        }
    }

    explicit operator bool() const { return m_error != nullptr; }
    // Reading an empty one stops the test (the failure above says why)
    // instead of reading through a null pointer.
    const E& operator*() const { return *get(); }
    const E* operator->() const { return get(); }
    template <typename Derived>
    const Derived* as() const {
        return dynamic_cast<const Derived*>(m_error);
    }

private:
    const E* get() const {
        if (!m_error) qFatal("failureOf: read a failure that was not thrown");
        return m_error;
    }

    std::exception_ptr m_thrown;
    const E* m_error = nullptr;
};

// Runs `work` (a task, or a callable that runs one) and returns the exception
// of type E it threw. When it throws nothing or something else, the test is
// marked failed at the call site, saying what happened, and the result is empty.
template <typename E, typename Work>
Caught<E> failureOf(Work&& work, std::source_location where = std::source_location::current()) {
    const std::string wanted = failure_of_detail::readableTypeName(typeid(E));
    try {
        failure_of_detail::run(std::forward<Work>(work), where);
    } catch (const E&) {
        return Caught<E>(std::current_exception());
    } catch (const std::exception& other) {
        failure_of_detail::fail("expected " + wanted + ", but " +
                                    failure_of_detail::readableTypeName(typeid(other)) + " was thrown: " +
                                    other.what(),
                                where);
        return {};
    } catch (...) {
        failure_of_detail::fail("expected " + wanted + ", but an exception of another kind was thrown", where);
        return {};
    }
    failure_of_detail::fail("expected " + wanted + ", but nothing was thrown", where);
    return {};
}

// The text of the AppError (or E) that `work` throws; a placeholder that
// matches no real sentence, with the test marked failed, when there is none.
template <typename E = AppError, typename Work>
QString messageOf(Work&& work, std::source_location where = std::source_location::current()) {
    const Caught<E> failure = failureOf<E>(std::forward<Work>(work), where);
    return failure ? failure->message() : QStringLiteral("<no failure>");
}
