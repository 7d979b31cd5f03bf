#pragma once
// What the process writes on its error output (descriptor 2) while the object lives: whatever
// prints there (libcurl's verbose trace, Qt's warnings, a stray fprintf) lands in a file of its
// own instead of the terminal, and `texto()` gives it back.

#include <cstdio>
#include <string>
#include <unistd.h>

class ErroresCapturados
{
public:
    ErroresCapturados() : archivo_(std::tmpfile())
    {
        std::fflush(stderr);
        if (archivo_) {
            antes_ = ::dup(2);
            ::dup2(::fileno(archivo_), 2);
        }
    }
    ~ErroresCapturados()
    {
        soltar();
        if (archivo_)
            std::fclose(archivo_);
    }
    ErroresCapturados(const ErroresCapturados &) = delete;
    ErroresCapturados &operator=(const ErroresCapturados &) = delete;

    bool capturando() const { return archivo_ != nullptr; }

    // Ends the capture (the error output goes back where it was) and gives what was written.
    std::string texto()
    {
        soltar();
        std::string r;
        if (!archivo_)
            return r;
        std::rewind(archivo_);
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, archivo_)) > 0)
            r.append(buf, n);
        return r;
    }

private:
    void soltar()
    {
        if (antes_ < 0)
            return;
        std::fflush(stderr);
        ::dup2(antes_, 2);
        ::close(antes_);
        antes_ = -1;
    }

    std::FILE *archivo_;
    int antes_ = -1;
};
