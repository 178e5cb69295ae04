/*
 * Compiles a recipe text into a file behind a plain C interface. ParseFile opens the output, lets
 * the compiler write to it and closes it; Failed turns a failure into a line number, a text and
 * the result false. Exceptions from the compiler are sorted by type into the message the caller
 * gets.
 */
#include <algorithm>
#include <cstring>
#include <exception>
#include <new>
#include <string>

#include "libs/quelt/CompileError.h"
#include "libs/quelt/RecipeCompiler.h"
#include "libs/quelt/RecipeWriter.h"
#include "libs/quelt/quelt.h"

namespace {

constexpr const char* kWriteError = "Error writing output file!!";

bool Failed(std::int32_t line, const std::string& message, std::int32_t* errorLine,
            char* errorText) {
    if (errorLine != nullptr) {
        *errorLine = line;
    }
    if (errorText != nullptr) {
        // A longer message is cut so that the closing 0 byte still fits into QueltErrorTextSize
        // bytes.
        const std::size_t n =
            std::min(message.size(), static_cast<std::size_t>(QueltErrorTextSize - 1));
        std::memcpy(errorText, message.data(), n);
        errorText[n] = '\0';
    }
    return false;
}

}  // namespace

extern "C" [[gnu::visibility("default")]] bool ParseFile(const char* sourceText,
                                                         const char* outputPath,
                                                         std::int32_t* errorLine,
                                                         char* errorText) {
    quelt::RecipeWriter out;
    if (outputPath == nullptr || !out.Open(outputPath)) {
        return Failed(1, kWriteError, errorLine, errorText);
    }
    std::int32_t line = 1;
    try {
        quelt::RecipeCompiler compiler(sourceText != nullptr ? sourceText : "", out);
        // The compiler is gone once the outer handlers run, so the line it reached is saved here
        // before rethrowing. A failure in its constructor leaves line at 1.
        try {
            compiler.Compile();
        } catch (...) {
            line = compiler.Line();
            throw;
        }
    } catch (const quelt::CompileError& error) {
        out.Close();
        return Failed(line, error.what(), errorLine, errorText);
    } catch (const std::bad_alloc&) {
        out.Close();
        return Failed(line, "Out of memory!!", errorLine, errorText);
    } catch (const std::exception&) {
        // Compile errors and lack of memory are caught above; what is left is put down to the
        // output.
        out.Close();
        return Failed(line, kWriteError, errorLine, errorText);
    }
    // Closing can still fail after every word was accepted, so it decides the result too.
    if (!out.Close()) {
        return Failed(line, kWriteError, errorLine, errorText);
    }
    return true;
}
