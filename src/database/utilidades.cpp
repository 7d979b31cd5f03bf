/*
 * Turns variants, discounts and shortcut targets into display text, checks typed names, and finds
 * and converts the business logo. The variant overloads differ only in how they read the two
 * values and meet in one joining function. For the logo, the file is located, stamped with its
 * path, modification time and requested side, and converted only when that stamp differs from the
 * one cached. That single cache entry is the only state kept here, and a mutex guards it between
 * threads.
 */
#include "database/utilidades.h"

#include "database/database.h"
#include "nucleo/numeros.h"
#include "nucleo/rutas.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <charconv>
#include <cmath>
#include <mutex>
#include <sys/stat.h>

namespace utilidades {

namespace {
// Null becomes an empty string, which unir_descripcion leaves out. Doubles go through texto_corto
// instead of QVariant's own conversion.
QString texto_de_valor(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QString();
    if (v.typeId() == QMetaType::Double)
        return texto_corto(v.toDouble());
    return v.toString();
}

// Empty parts are dropped before joining, so a colour without a size gives "Azul" and not " /
// Azul".
QString unir_descripcion(const QString &talla, const QString &color)
{
    QStringList partes;
    for (const QString &p : {talla, color})
        if (!p.isEmpty())
            partes << p;
    return partes.join(QStringLiteral(" / "));
}
} // namespace

QString descripcion_de_variante(const Fila &variante)
{
    return unir_descripcion(texto_de_valor(variante["talla"]), texto_de_valor(variante["color"]));
}

QString descripcion_de_variante(const std::optional<Fila> &variante)
{
    return variante ? descripcion_de_variante(*variante) : QString();
}

QString descripcion_de_variante(const QVariantMap &variante)
{
    return unir_descripcion(texto_de_valor(variante.value(QStringLiteral("talla"))),
                            texto_de_valor(variante.value(QStringLiteral("color"))));
}

QString descripcion_de_variante(const Registro &variante)
{
    return unir_descripcion(texto_de(variante, "talla"), texto_de(variante, "color"));
}

QString nombre_con_variante(const QString &nombre, const QString &descripcion)
{
    if (descripcion.isEmpty())
        return nombre;
    return nombre + QStringLiteral(" (") + descripcion + QLatin1Char(')');
}

// Six significant digits without trailing zeros: 12.50 gives "12.5%" and 33.3333333 gives
// "33.3333%". std::to_chars ignores the locale, so the decimal sign is a point on any system.
QString _formato_descuento(double valor)
{
    if (valor == 0.0 || std::isnan(valor))
        return QStringLiteral("0%");
    // The general form with six significant digits, as printf's "%g" writes it.
    char buf[64];
    auto [fin, ec] = std::to_chars(buf, buf + sizeof buf, valor, std::chars_format::general, 6);
    if (ec != std::errc())
        return QStringLiteral("0%");
    // std::to_chars writes no terminating zero, so the length has to come from the end pointer.
    return QString::fromLatin1(buf, fin - buf) + QLatin1Char('%');
}

// A value that a_numero can't read counts as 0 and shows as "0%".
QString _formato_descuento(const QVariant &valor)
{
    return _formato_descuento(a_numero(valor).value_or(0.0));
}

// Counts the steps from whitespace into a word, so leading, trailing or repeated spaces add
// nothing: " Ana  Ruiz Paz " has three.
bool _nombre_tiene_al_menos_3_palabras(const QString &nombre)
{
    int palabras = 0;
    bool en_palabra = false;
    for (QChar c : nombre) {
        if (c.isSpace()) {
            en_palabra = false;
        } else if (!en_palabra) {
            en_palabra = true;
            ++palabras;
        }
    }
    return palabras >= 3;
}

QString _normalizar_destino_atajo(const QString &destino)
{
    if (destino.startsWith(QLatin1String("tab:")) || destino.startsWith(QLatin1String("accion:")))
        return destino;
    return QStringLiteral("tab:") + destino;
}

// Looks at one UTF-16 unit at a time, so an accented letter passes in its single-character form,
// while a plain letter followed by a combining accent is refused.
bool _validar_texto_nombre(const QString &valor_propuesto)
{
    for (QChar c : valor_propuesto) {
        const char16_t u = c.unicode();
        const bool valido = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z')
                            || (u >= 0x00C0 && u <= 0x00FF) || c.isSpace() || u == '\''
                            || u == '-';
        if (!valido)
            return false;
    }
    return true;
}

std::optional<QString> ruta_del_logo(Database &db, const QString &carpeta)
{
    QString guardada;
    // A setting that can't be read is treated as not set, so the logo can still be found by its
    // default names.
    try {
        guardada = db.get_config(QStringLiteral("logo_path"), QString());
    } catch (...) {
        guardada.clear();
    }
    const QDir dir(carpeta.isEmpty() ? rutas::BASE_DIR() : carpeta);
    if (!guardada.isEmpty()) {
        // QDir::filePath returns an absolute path unchanged, so the setting may also name a file
        // outside the folder.
        const QString ruta = dir.filePath(guardada);
        if (QFileInfo(ruta).isFile())
            return ruta;
    }
    for (const char *ext : {".png", ".jpg", ".jpeg", ".gif", ".bmp", ".webp"}) {
        const QString ruta = dir.filePath(QStringLiteral("logo") + QLatin1String(ext));
        if (QFileInfo(ruta).isFile())
            return ruta;
    }
    return std::nullopt;
}

namespace {
// What a cached conversion depends on. The side is part of it, so a copy made for one size is not
// handed out for another; asking for a new size replaces the entry.
struct MarcaDelLogo
{
    QString ruta;
    qint64 modificado_ns = 0;
    int lado = 0;
    bool operator==(const MarcaDelLogo &) const = default;
};

// One entry for the whole process: the interface thread and the LAN server threads share it.
struct CacheDelLogo
{
    std::mutex cerrojo;
    std::optional<MarcaDelLogo> marca;
    // Empty while marca is set means the conversion failed. That result is remembered too, so a
    // broken image isn't decoded again until its stamp changes.
    std::optional<QByteArray> datos;
};

CacheDelLogo &cache_del_logo()
{
    static CacheDelLogo cache;
    return cache;
}

// Nanoseconds let a file replaced within the same second count as changed, where the file system
// records times that finely.
std::optional<qint64> modificado_ns(const QString &ruta)
{
    struct stat st;
    if (::stat(QFile::encodeName(ruta).constData(), &st) != 0)
        return std::nullopt;
    return qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// Of the two whole sizes around the exact one, the one whose proportions come closer.
int lado_proporcional(double exacto, double proporcion, bool es_ancho, int otro)
{
    // For a 1000 × 300 image and a side of 256 the exact height is 76.8. A height of 77 gives
    // proportions of 3.325 and 76 gives 3.368, against 3.333 wanted, so 77 is chosen.
    const int abajo = int(std::floor(exacto));
    const int arriba = int(std::ceil(exacto));
    auto desvio = [&](int n) {
        if (es_ancho)
            return std::abs(proporcion - double(n) / otro);
        return n == 0 ? 0.0 : std::abs(proporcion - double(otro) / n);
    };
    // A tie goes to the lower size. A very thin image can round down to 0, which desvio scores as
    // perfect to avoid dividing by zero; the minimum of 1 keeps the image from vanishing.
    return std::max(desvio(arriba) < desvio(abajo) ? arriba : abajo, 1);
}

std::optional<QByteArray> convertir_logo(const QString &ruta, int lado)
{
    if (lado < 1)
        return std::nullopt;
    QImageReader lector(ruta);
    lector.setAutoTransform(true); // upright according to the orientation tag
    QImage imagen = lector.read();
    if (imagen.isNull())
        return std::nullopt;

    const int ancho = imagen.width();
    const int alto = imagen.height();
    if (ancho > lado || alto > lado) {
        const double proporcion = double(ancho) / alto;
        int nuevo_ancho = lado;
        int nuevo_alto = lado;
        // The longer side becomes exactly lado and only the other is calculated; a square image
        // comes out as lado on both.
        if (1.0 >= proporcion)
            nuevo_ancho = lado_proporcional(lado * proporcion, proporcion, true, lado);
        else
            nuevo_alto = lado_proporcional(lado / proporcion, proporcion, false, lado);
        // Both sides are already worked out, so Qt must not adjust them again to keep the
        // proportions.
        imagen = imagen.scaled(nuevo_ancho, nuevo_alto, Qt::IgnoreAspectRatio,
                               Qt::SmoothTransformation);
        if (imagen.isNull())
            return std::nullopt;
    }

    // These formats go to the encoder as they are; others, such as palette images, become 32-bit
    // colour with alpha, so transparency is kept.
    switch (imagen.format()) {
    case QImage::Format_Grayscale8:
    case QImage::Format_RGB32:
    case QImage::Format_RGB888:
    case QImage::Format_RGBX8888:
    case QImage::Format_ARGB32:
    case QImage::Format_RGBA8888:
        break;
    default:
        imagen = imagen.convertToFormat(QImage::Format_ARGB32);
    }

    QByteArray bytes;
    QBuffer destino(&bytes);
    if (!destino.open(QIODevice::WriteOnly))
        return std::nullopt;
    QImageWriter escritor(&destino, "webp");
    escritor.setQuality(85); // the plugin's encoder uses method 4
    // Writing also fails when Qt has no WebP plugin installed, and the caller then gets nothing.
    if (!escritor.write(imagen) || bytes.isEmpty())
        return std::nullopt;
    return bytes;
}
} // namespace

std::optional<QByteArray> logo_para_la_app(Database &db, int lado, const QString &carpeta)
{
    const std::optional<QString> ruta = ruta_del_logo(db, carpeta);
    if (!ruta)
        return std::nullopt;
    // Read before the conversion: if the file changes meanwhile, the entry carries the older time
    // and the next call converts again.
    const std::optional<qint64> modificado = modificado_ns(*ruta);
    if (!modificado)
        return std::nullopt;
    const MarcaDelLogo marca{*ruta, *modificado, lado};

    CacheDelLogo &cache = cache_del_logo();
    {
        std::lock_guard<std::mutex> cerrado(cache.cerrojo);
        if (cache.marca == marca)
            return cache.datos;
    }
    // Converted outside the lock: a large photograph must not hold up the other threads. Two
    // calls at the same moment may at worst convert the same image twice.
    std::optional<QByteArray> datos = convertir_logo(*ruta, lado);
    std::lock_guard<std::mutex> cerrado(cache.cerrojo);
    // Stamp and bytes change under one lock, so no reader can match a stamp with another image's
    // bytes. When two conversions overlap, the last to finish stays in the cache.
    cache.marca = marca;
    cache.datos = datos;
    return datos;
}

} // namespace utilidades
