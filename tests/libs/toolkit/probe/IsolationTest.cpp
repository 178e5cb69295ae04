/*
 * Loads two probe libraries built with different matrix sizes into one process and checks that
 * neither sees the other's code or data. The calls go through dlopen and dlsym; a separate check
 * reads the exported names with nm.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <set>
#include <string>

namespace {

std::set<std::string> DefinedDynamicSymbols(const std::string& library) {
    const std::string command = "nm -D --defined-only --format=posix '" + library + "'";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    std::set<std::string> names;
    if (!pipe) {
        // Without a pipe the set is empty, which then fails the comparison with the expected
        // exports.
        return names;
    }
    std::array<char, 512> line{};
    while (std::fgets(line.data(), line.size(), pipe.get()) != nullptr) {
        const std::string text(line.data());
        // The posix format puts the name first, ended by a space.
        names.insert(text.substr(0, text.find(' ')));
    }
    return names;
}

// One probe library, loaded into the global scope so that a symbol it left
// visible would bind the other library's references to it.
class Probe {
public:
    explicit Probe(const char* path) : handle_(::dlopen(path, RTLD_NOW | RTLD_GLOBAL), ::dlclose) {
        EXPECT_NE(handle_, nullptr) << ::dlerror();
    }
    double Swap(double value) const { return Get<double (*)(double)>("ProbeSwap")(value); }
    int Unknowns() const { return Get<int (*)()>("ProbeUnknowns")(); }

private:
    template <typename F>
    F Get(const char* name) const {
        void* symbol = ::dlsym(handle_.get(), name);
        if (symbol == nullptr) {
            throw std::runtime_error(name);
        }
        // Nothing checks F against the real function: it must match the extern "C" signature.
        return reinterpret_cast<F>(symbol);
    }
    std::unique_ptr<void, int (*)(void*)> handle_;
};

TEST(ToolkitIsolation, EachLibraryKeepsItsOwnCodeAndData) {
    const Probe kaldren(KALDREN_PROBE);
    const Probe kaldren2(KALDREN2_PROBE);
    EXPECT_EQ(kaldren.Unknowns(), 16);
    EXPECT_EQ(kaldren2.Unknowns(), 8);
    kaldren.Swap(1.0);
    // With a shared V[0] these three swaps would return 1, 2 and 3 instead of 0, 1 and 2.
    EXPECT_EQ(kaldren2.Swap(2.0), 0.0);
    EXPECT_EQ(kaldren.Swap(3.0), 1.0);
    EXPECT_EQ(kaldren2.Swap(4.0), 2.0);
}

TEST(ToolkitIsolation, VersionScriptIsTheExportTable) {
    const std::set<std::string> exports{"ProbeSwap", "ProbeUnknowns"};
    EXPECT_EQ(DefinedDynamicSymbols(KALDREN_PROBE), exports);
    EXPECT_EQ(DefinedDynamicSymbols(KALDREN2_PROBE), exports);
}

}  // namespace
