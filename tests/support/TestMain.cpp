#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>

#include <cstdio>

namespace {

// An access violation or the like in a test (or in a system call it makes)
// reaches GoogleTest only as an "unknown C++ exception": its code, address
// and module are said here, where they are still known. Printed at first
// chance, so a fault the system itself catches may show too.
LONG CALLBACK SayFault(EXCEPTION_POINTERS* info) {
    const EXCEPTION_RECORD& record = *info->ExceptionRecord;
    switch (record.ExceptionCode) {
    case EXCEPTION_ACCESS_VIOLATION:
    case EXCEPTION_ILLEGAL_INSTRUCTION:
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
    case EXCEPTION_STACK_OVERFLOW:
    case EXCEPTION_PRIV_INSTRUCTION:
        break;
    default:
        return EXCEPTION_CONTINUE_SEARCH;
    }
    HMODULE module = nullptr;
    char name[MAX_PATH] = "?";
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       static_cast<LPCSTR>(record.ExceptionAddress), &module);
    if (module) GetModuleFileNameA(module, name, sizeof name);
    const auto address = reinterpret_cast<uintptr_t>(record.ExceptionAddress);
    std::fprintf(stderr, "SEH exception 0x%08lx at %s+0x%llx (data address 0x%llx), thread %lu\n",
                 static_cast<unsigned long>(record.ExceptionCode), name,
                 static_cast<unsigned long long>(address - reinterpret_cast<uintptr_t>(module)),
                 static_cast<unsigned long long>(record.NumberParameters > 1 ? record.ExceptionInformation[1] : 0),
                 GetCurrentThreadId());
    std::fflush(stderr);
    return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace
#endif

int main(int argc, char** argv) {
#ifdef _WIN32
    AddVectoredExceptionHandler(1, SayFault);
#endif
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
