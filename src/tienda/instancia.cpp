#include "tienda/instancia.h"

#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace instancia {

namespace {
// One lock descriptor per process, kept open while the lock is held.
int descriptor = -1;
std::mutex guardia;
} // namespace

QString ruta_del_candado(const QString &ruta_db)
{
    const int barra = ruta_db.lastIndexOf(QLatin1Char('/'));
    const int punto = ruta_db.lastIndexOf(QLatin1Char('.'));
    if (punto > barra + 1)
        return ruta_db.left(punto) + QStringLiteral(".lock");
    // A leading dot in a name without another one is not an extension (".datos" → ".datos.lock").
    return ruta_db + QStringLiteral(".lock");
}

bool adquirir(const QString &ruta_db)
{
    std::lock_guard<std::mutex> bloqueo(guardia);
    if (descriptor >= 0)
        return true;
    const QByteArray ruta = QFile::encodeName(ruta_del_candado(ruta_db));
    const int fd = ::open(ruta.constData(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return true; // a lock that cannot be made never keeps the shop out of its program
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_size == 0) {
        if (::write(fd, "x", 1) == 1)
            ::fsync(fd);
    }
    struct flock candado {};
    candado.l_type = F_WRLCK;
    candado.l_whence = SEEK_SET;
    candado.l_start = 0;
    candado.l_len = 1;
    // An open-file-description lock: a classic record lock would vanish as soon as anything in
    // the process (a file dialog listing the folder, an icon lookup) opened and closed the lock
    // file. Kernels without it get the classic lock.
    int hecho = ::fcntl(fd, F_OFD_SETLK, &candado);
    if (hecho != 0 && errno == EINVAL)
        hecho = ::fcntl(fd, F_SETLK, &candado);
    if (hecho == 0) {
        descriptor = fd;
        return true;
    }
    const int error = errno;
    ::close(fd);
    return !(error == EACCES || error == EAGAIN);
}

void soltar()
{
    std::lock_guard<std::mutex> bloqueo(guardia);
    if (descriptor >= 0) {
        ::close(descriptor);
        descriptor = -1;
    }
}

} // namespace instancia
