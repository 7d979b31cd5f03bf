/*
 * Converts lists of rows and JSON records into keyed rows, reads their fields, and draws the table
 * page that the list reports share. dibujar_lista computes the sheet height first, places the logo
 * and header block, then moves one y coordinate down through rows and footer before trimming the
 * sheet. The field readers raise ErrorReporte on a lacking key, so a malformed row stops the
 * report. Vertical positions are fixed pixels that must agree between encabezado, which ends at
 * 138, and the table, whose titles start at 148.
 */
#include "reportes/reporte_kit.h"

#include "nucleo/fuentes.h"
#include "nucleo/numeros.h"
#include "nucleo/paleta.h"

#include <QDate>
#include <QDateTime>
#include <QFileInfo>
#include <QFontMetrics>
#include <QImageReader>
#include <cmath>

FilasReporte filas_de(const Filas &filas)
{
    FilasReporte r;
    r.reserve(filas.size());
    for (const Fila &f : filas)
        r.append(f.a_mapa());
    return r;
}

FilasReporte filas_de(const QList<Registro> &registros)
{
    FilasReporte r;
    r.reserve(registros.size());
    for (const Registro &reg : registros) {
        FilaReporte f;
        // A record that is not an object still yields an empty row, so the row count stays equal
        // to the record count; reading a required field from it later raises.
        if (reg.is_object())
            for (auto it = reg.begin(); it != reg.end(); ++it)
                f.insert(de_std(it.key()), variant_de_json(it.value()));
        r.append(f);
    }
    return r;
}

namespace reporte {

QFont _fuente(int tamano, bool negrita)
{
    QFont f(familia_instalada(QStringLiteral("Segoe UI")));
    // Qt accepts only pixel sizes above zero, hence the floor of 1.
    f.setPixelSize(std::max(1, tamano));
    f.setBold(negrita);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

int _ancho(const QString &texto, const QFont &fuente)
{
    // Measures the painted extent of the glyphs, whereas the alignment helpers below use the
    // horizontal advance, which includes side spacing.
    return QFontMetrics(fuente).boundingRect(texto).width();
}

void _texto_der(HojaReporte &hoja, const QString &texto, int x_derecha, int y, const QFont &fuente,
                const QColor &color)
{
    hoja.texto(x_derecha - QFontMetrics(fuente).horizontalAdvance(texto), y, texto, fuente, color);
}

void _texto_centro(HojaReporte &hoja, const QString &texto, int x_centro, int y,
                   const QFont &fuente, const QColor &color)
{
    const int ancho = QFontMetrics(fuente).horizontalAdvance(texto);
    hoja.texto(x_centro - ancho / 2, y, texto, fuente, color);
}

QSize pegar_logo_negocio(HojaReporte &hoja, const std::optional<QString> &logo_path, int x, int y,
                         int alto_px)
{
    try {
        // The optional is tested before it is dereferenced. No logo, an empty path or a path that
        // is not a file gives a default QSize, whose sides are -1, and nothing is drawn.
        if (!logo_path || logo_path->isEmpty() || !QFileInfo(*logo_path).isFile())
            return {};
        QImageReader lector(*logo_path);
        lector.setAutoTransform(false);
        const QImage original = lector.read();
        if (original.isNull() || original.width() <= 0 || original.height() <= 0)
            return {};
        // The nearest whole number of pixels, halves to even.
        int ancho = std::max(1, int(std::nearbyint(double(original.width()) * alto_px
                                                   / original.height())));
        int alto = alto_px;
        // A 300 x 100 image with alto_px 60 becomes 180 x 60. If that width passes the limit, the
        // height is worked out again from the original proportions, not from the rounded width.
        if (ancho > ANCHO_MAX_LOGO_REPORTE) {
            ancho = ANCHO_MAX_LOGO_REPORTE;
            alto = std::max(1, int(std::nearbyint(double(original.height())
                                                  * ANCHO_MAX_LOGO_REPORTE / original.width())));
        }
        // Both sides already keep the proportion, so the scaler is told to ignore it and hit the
        // exact size. ARGB32 has an alpha channel, so transparency survives.
        const QImage logo = original.convertToFormat(QImage::Format_ARGB32)
                                .scaled(ancho, alto, Qt::IgnoreAspectRatio,
                                        Qt::SmoothTransformation);
        if (logo.isNull())
            return {};
        hoja.imagen(x, y, logo);
        return {ancho, alto};
    } catch (...) {
        // An exception while loading or drawing the logo leaves the report to go on without it.
        return {};
    }
}

QString _fecha_corta(const QVariant &fecha)
{
    // Only the date part is parsed: "2024-03-05 14:20" is cut to ten characters and gives
    // "05/03/2024". Null or unreadable values give the dash.
    const QDate d = QDate::fromString(fecha.toString().left(10), QStringLiteral("yyyy-MM-dd"));
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QStringLiteral("—");
}

QString _dinero(double monto)
{
    return formato_dinero(monto, EstiloDinero::MenosTrasPeso);
}

QString _numero_simple(double valor)
{
    // Whole values print without decimals: 3.0 gives "3", while 2.5 goes to texto_corto. The
    // finite and 1e15 tests keep the cast within the range of qint64.
    if (std::isfinite(valor) && valor == std::trunc(valor) && std::fabs(valor) < 1e15)
        return QString::number(qint64(valor));
    return texto_corto(valor);
}

int _caracteres(const QString &texto)
{
    return int(texto.toUcs4().size());
}

QString _cortar(const QString &texto, int limite)
{
    // Counts code points, so a character outside the basic plane is not split in half. With limit
    // 33, a text of 40 keeps 30 and adds three dots.
    const QList<uint> puntos = texto.toUcs4();
    if (puntos.size() <= limite)
        return texto;
    // A negative length would make mid() return the whole list, so it is held at 0.
    const QList<uint> cabeza = puntos.mid(0, std::max(0, limite - 3));
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(cabeza.constData()),
                             cabeza.size())
           + QStringLiteral("...");
}

namespace kit {

QVariant dato(const FilaReporte &fila, const QString &clave)
{
    const auto it = fila.constFind(clave);
    if (it == fila.constEnd())
        throw ErrorReporte(QStringLiteral("Falta el dato «%1» en un renglón del reporte.").arg(clave));
    return *it;
}

QString texto_o(const FilaReporte &fila, const QString &clave, const QString &vacio)
{
    // A lacking key still raises here; `vacio` covers only null and blank values.
    const QVariant v = dato(fila, clave);
    if (v.isNull())
        return vacio;
    const QString t = v.typeId() == QMetaType::Double ? texto_corto(v.toDouble()) : v.toString();
    // Trimming serves the blank test only; the text is returned with its own spaces.
    return t.trimmed().isEmpty() ? vacio : t;
}

double numero(const FilaReporte &fila, const QString &clave)
{
    const QVariant v = dato(fila, clave);
    if (v.isNull())
        return 0.0;
    const std::optional<double> n = a_numero(v);
    if (!n)
        throw ErrorReporte(
            QStringLiteral("El dato «%1» de un renglón del reporte no es un número: %2")
                .arg(clave, v.toString()));
    return *n;
}

double numero_de_registro(const Registro &r, const char *clave)
{
    // Tested before at(), so that a lacking member is reported as ErrorReporte with its name.
    if (!miembro_de(r, clave))
        throw ErrorReporte(QStringLiteral("Falta el dato «%1» del resumen del reporte.")
                               .arg(QString::fromUtf8(clave)));
    const Registro &v = r.at(clave);
    if (v.is_null())
        return 0.0;
    if (const std::optional<double> n = numero_del_valor(v))
        return *n;
    throw ErrorReporte(QStringLiteral("El dato «%1» del resumen del reporte no es un número.")
                           .arg(QString::fromUtf8(clave)));
}

QString generado_el()
{
    return QStringLiteral("Generado el ")
           + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

void encabezado(HojaReporte &hoja, const QString &nombre_negocio, const QString &titulo,
                const QString &linea1, const QString &linea2)
{
    const int centro = hoja.ancho() / 2;
    _texto_centro(hoja, nombre_negocio, centro, 30, _fuente(30, true), QColor(COLOR_PRIMARIO));
    const QFont sub = _fuente(15);
    _texto_centro(hoja, titulo, centro, 70, sub);
    _texto_centro(hoja, linea1, centro, 94, sub);
    _texto_centro(hoja, linea2, centro, 116, sub);
    hoja.linea(MARGEN, 138, hoja.ancho() - MARGEN, 138);
}

HojaReporte dibujar_lista(const QString &nombre_negocio, const ListaReporte &lista, int ancho_px,
                          const std::optional<QString> &logo_path)
{
    const int filas = int(lista.celdas.size());
    // The empty message takes the height of one row. Ten rows of 26 with a footer allowance of 52
    // give 194 + 260 + 30 + 52 = 536; unused space is trimmed at the end.
    const int alto = 164 + 30 + lista.alto_renglon * std::max(1, filas) + 30 + lista.asignacion_pie;
    HojaReporte hoja(ancho_px, alto);
    const int x_izq = MARGEN;
    const int x_der = ancho_px - MARGEN;

    pegar_logo_negocio(hoja, logo_path);
    encabezado(hoja, nombre_negocio, lista.titulo, lista.filtro, generado_el());

    const QFont f_cab = _fuente(13, true);
    const QFont f_fila = _fuente(13);
    const QFontMetrics metricas(f_fila);
    QList<int> xs;
    // Titles and cells share these left edges: widths 130 and 240 put the first three columns at
    // 40, 170 and 410. Right-aligned text ends 10 pixels before the next column.
    int x = x_izq + 10;
    for (const Columna &c : lista.columnas) {
        xs.append(x);
        if (c.derecha)
            _texto_der(hoja, c.titulo, x + c.ancho - 10, 148, f_cab);
        else
            hoja.texto(x, 148, c.titulo, f_cab);
        x += c.ancho;
    }
    hoja.linea(x_izq, 174, x_der, 174);

    int y = 178;
    if (filas == 0) {
        hoja.texto(x_izq + 10, y, lista.mensaje_vacio, f_fila, QColor(0x88, 0x88, 0x88));
        y += lista.alto_renglon;
    }
    for (int r = 0; r < filas; ++r) {
        // con_banda may be shorter than the table, or empty; rows beyond its end get no band. The
        // band goes down before the cells so the text stays on top.
        if (r < lista.con_banda.size() && lista.con_banda[r])
            hoja.rectangulo(x_izq, y - 2, x_der, y + lista.alto_renglon - 4,
                            QColor(0xff, 0xe0, 0xe0));
        const QStringList &celdas = lista.celdas[r];
        // A row with fewer texts than columns leaves the remaining columns blank, and extra texts
        // are ignored.
        for (int c = 0; c < lista.columnas.size() && c < celdas.size(); ++c) {
            const Columna &col = lista.columnas[c];
            if (col.derecha) {
                _texto_der(hoja, celdas[c], xs[c] + col.ancho - 10, y, f_fila);
            } else {
                // The substitute faces are wider than the shop's: a text that would run into
                // the next column is shortened to what fits instead of printing over it.
                const QString texto = metricas.horizontalAdvance(celdas[c]) > col.ancho - 6
                                          ? metricas.elidedText(celdas[c], Qt::ElideRight, col.ancho - 6)
                                          : celdas[c];
                hoja.texto(xs[c], y, texto, f_fila);
            }
        }
        y += lista.alto_renglon;
    }

    hoja.linea(x_izq, y, x_der, y, QColor(0xcc, 0xcc, 0xcc));
    y += 8;
    const QFont f_pie = _fuente(15);
    for (const QString &linea : lista.pie) {
        hoja.texto(x_izq + 10, y, linea, f_pie);
        y += 22;
    }
    // Must follow the last drawing call, because the trim depends on what the sheet holds by then.
    hoja.recortar_al_contenido();
    return hoja;
}

} // namespace kit
} // namespace reporte
