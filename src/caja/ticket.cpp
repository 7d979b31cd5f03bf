#include "caja/ticket.h"

#include "nucleo/fuentes.h"
#include "nucleo/numeros.h"
#include "nucleo/unidades.h"

#include <QFileInfo>
#include <QFontMetricsF>
#include <QImageReader>
#include <QPainter>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

// ---- reading the records -----------------------------------------------------------------------

[[noreturn]] void danado(const QString &que)
{
    throw std::runtime_error(que.toStdString());
}

bool tiene(const Registro &r, const char *clave)
{
    return r.is_object() && r.contains(clave);
}

bool presente(const Registro &r, const char *clave)
{
    return tiene(r, clave) && !r.at(clave).is_null();
}

// A required number: a missing or null field, or one that does not read as a number, is a
// damaged record.
double numero_requerido(const Registro &r, const char *clave)
{
    if (!presente(r, clave))
        danado(QStringLiteral("falta el campo «%1»").arg(QLatin1String(clave)));
    const Registro &v = r.at(clave);
    if (v.is_number())
        return v.get<double>();
    if (v.is_string()) {
        if (const std::optional<double> n = leer_numero(de_std(v.get<std::string>())))
            return *n;
    }
    danado(QStringLiteral("el campo «%1» no es un número: %2")
               .arg(QLatin1String(clave), de_std(v.dump())));
}

// An optional number: missing or null is 0; present but not a number is a damaged record.
double numero_opcional(const Registro &r, const char *clave)
{
    return presente(r, clave) ? numero_requerido(r, clave) : 0.0;
}

QString texto_campo(const Registro &r, const char *clave)
{
    if (!presente(r, clave))
        return QString();
    const Registro &v = r.at(clave);
    if (v.is_string())
        return de_std(v.get<std::string>());
    return de_std(v.dump());
}

qint64 id_de_venta(const Registro &venta)
{
    if (!presente(venta, "id"))
        danado(QStringLiteral("la venta no tiene número (id)"));
    const Registro &v = venta.at("id");
    if (v.is_number_integer())
        return v.get<qint64>();
    const double d = numero_requerido(venta, "id");
    return qint64(d);
}

// Amounts with thousands commas and two decimals, no currency sign.
QString monto(double x)
{
    QString t = formato_dinero(x);
    t.remove(QLatin1Char('$'));
    return t;
}

int largo(const QString &s) { return int(s.toUcs4().size()); }

QString a_la_derecha(const QString &s, int n)
{
    const int falta = n - largo(s);
    return falta > 0 ? QString(falta, QLatin1Char(' ')) + s : s;
}

QString a_la_izquierda(const QString &s, int n)
{
    const int falta = n - largo(s);
    return falta > 0 ? s + QString(falta, QLatin1Char(' ')) : s;
}

QString centrado(const QString &s, int n)
{
    const int falta = n - largo(s);
    if (falta <= 0)
        return s;
    const int izq = falta / 2;
    return QString(izq, QLatin1Char(' ')) + s + QString(falta - izq, QLatin1Char(' '));
}

// Rows of at most `ancho` characters; a longer word is cut across rows; empty text, one row.
QStringList envolver(const QString &texto, int ancho)
{
    static const QRegularExpression blancos(QStringLiteral("\\s+"));
    const QStringList palabras = texto.split(blancos, Qt::SkipEmptyParts);
    QStringList filas;
    QString actual;
    for (QString p : palabras) {
        while (largo(p) > ancho) {
            if (!actual.isEmpty()) {
                const int cabe = ancho - largo(actual) - 1;
                if (cabe > 0) {
                    filas.append(actual + QLatin1Char(' ') + p.left(cabe));
                    p = p.mid(cabe);
                } else {
                    filas.append(actual);
                }
                actual.clear();
                continue;
            }
            filas.append(p.left(ancho));
            p = p.mid(ancho);
        }
        if (p.isEmpty())
            continue;
        if (actual.isEmpty())
            actual = p;
        else if (largo(actual) + 1 + largo(p) <= ancho)
            actual += QLatin1Char(' ') + p;
        else {
            filas.append(actual);
            actual = p;
        }
    }
    if (!actual.isEmpty() || filas.isEmpty())
        filas.append(actual);
    return filas;
}

// Python-style round of a half to the even neighbour.
int redondo(double x) { return int(std::nearbyint(x)); }

Registro campos_de_config(const Registro &config)
{
    return tiene(config, "campos_extra") ? config.at("campos_extra") : Registro::array();
}

qint64 entero_de_config(const Registro &config, const char *clave, qint64 por_omision)
{
    if (!presente(config, clave))
        return por_omision;
    return qint64(std::trunc(numero_requerido(config, clave)));
}

bool bandera_de_config(const Registro &config, const char *clave, bool por_omision)
{
    if (!presente(config, clave))
        return por_omision;
    const Registro &v = config.at(clave);
    if (v.is_boolean())
        return v.get<bool>();
    if (v.is_number())
        return v.get<double>() != 0;
    return por_omision;
}

// ---- the pieces of a ticket that both forms share -----------------------------------------------

struct Descuento
{
    bool hay = false;
    double porcentaje = 0;
    double monto = 0;
};

// Shown only when something was really saved: when the whole-peso rounding raised the total the
// stored amount is negative, and the customer did not save "-$0.50".
Descuento descuento_de(const Registro &venta)
{
    Descuento d;
    d.monto = numero_opcional(venta, "descuento_monto");
    d.porcentaje = numero_opcional(venta, "descuento_porcentaje");
    d.hay = d.monto > 0.005;
    return d;
}

QStringList lineas_de_info(const Registro &venta, const Registro &campos_extra)
{
    QStringList info;
    info << QStringLiteral("Ticket No: %1").arg(id_de_venta(venta), 6, 10, QLatin1Char('0'));
    info << QStringLiteral("Fecha: ") + texto_campo(venta, "fecha");
    const QString cliente = texto_campo(venta, "cliente");
    if (!cliente.isEmpty())
        info << QStringLiteral("Cliente: ") + cliente;
    if (const std::optional<QString> quien = _nombre_empleado_para_ticket(venta))
        info << QStringLiteral("Atendido por: ") + *quien;
    info << _campos_extra_en(campos_extra, QStringLiteral("arriba"));
    return info;
}

// ---- drawing ----------------------------------------------------------------------------------

struct Pintor
{
    QPainter &p;
    void izq(double x, double y, const QString &t, const QFont &f)
    {
        p.setFont(f);
        p.drawText(QPointF(x, y + QFontMetricsF(f).ascent()), t);
    }
    // _texto_der: the right edge of the text at x.
    void der(double x, double y, const QString &t, const QFont &f)
    {
        izq(x - QFontMetricsF(f).horizontalAdvance(t), y, t, f);
    }
    // _texto_centro: the centre of the text at x.
    void centro(double x, double y, const QString &t, const QFont &f)
    {
        izq(x - QFontMetricsF(f).horizontalAdvance(t) / 2.0, y, t, f);
    }
    void regla(int x_izq, int x_der, int y, int alto_linea)
    {
        p.setPen(QPen(Qt::black, 1));
        p.drawLine(x_izq, y + alto_linea / 4, x_der, y + alto_linea / 4);
    }
};

std::optional<QImage> logo_para(const Registro &config, const QString &logo_path, double escala)
{
    if (!bandera_de_config(config, "mostrar_logo", true) || logo_path.isEmpty()
        || !QFileInfo(logo_path).isFile())
        return std::nullopt;
    QImageReader lector(logo_path);
    lector.setAutoTransform(true);
    const QImage original = lector.read();
    if (original.isNull() || original.width() <= 0)
        return std::nullopt;
    const int ancho = std::max(40, redondo(160 * escala));
    const int alto = std::max(1, redondo(double(original.height()) * ancho / original.width()));
    QImage r = original.convertToFormat(QImage::Format_ARGB32)
                   .scaled(ancho, alto, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (r.isNull())
        return std::nullopt;
    return r;
}

QImage lienzo(int ancho, int alto)
{
    QImage img(std::max(1, ancho), std::max(1, alto), QImage::Format_RGB32);
    img.fill(Qt::white);
    return img;
}

} // namespace

// ---- constants ------------------------------------------------------------------------------------

QStringList FUENTES_TICKET_DISPONIBLES()
{
    QStringList r;
    for (const FuenteTicket &f : FUENTES_TICKET)
        r << QString::fromLatin1(f.familia);
    return r;
}

Registro VENTA_MUESTRA()
{
    Registro v = Registro::object();
    v["id"] = 1;
    v["cliente"] = "";
    v["metodo_pago"] = "Efectivo";
    v["recibido"] = 200.0;
    v["cambio"] = 20.0;
    v["total"] = 180.0;
    v["empleado_usuario"] = "admin";
    return v;
}

QList<Registro> DETALLE_MUESTRA()
{
    const auto linea = [](const char *nombre, const char *variante, const char *unidad,
                          double cantidad, double precio, double subtotal) {
        Registro l = Registro::object();
        l["nombre_producto"] = nombre;
        l["variante_desc"] = variante ? Registro(variante) : Registro();
        if (unidad)
            l["unidad_venta"] = unidad;
        l["cantidad"] = cantidad;
        l["precio_unitario"] = precio;
        l["subtotal"] = subtotal;
        return l;
    };
    return {linea("Cuaderno profesional raya 100 hojas", nullptr, nullptr, 2, 45.0, 90.0),
            linea("Plástico para forrar", "Transparente", "metro", 2.5, 12.0, 30.0),
            linea("Copia carta blanco y negro", nullptr, nullptr, 60, 1.0, 60.0)};
}

// ---- pieces -------------------------------------------------------------------------------------

Registro campos_extra_activos(const Registro &campos_extra)
{
    Registro r = Registro::array();
    if (!campos_extra.is_array())
        return r;
    for (const Registro &item : campos_extra) {
        if (!item.is_object())
            continue;
        QString texto = texto_campo(item, "texto").trimmed();
        if (texto.isEmpty()) {
            const QString etiqueta = texto_campo(item, "etiqueta").trimmed();
            const QString valor = texto_campo(item, "valor").trimmed();
            texto = !etiqueta.isEmpty() && !valor.isEmpty() ? etiqueta + QStringLiteral(": ") + valor
                                                            : valor;
        }
        if (texto.isEmpty())
            continue;
        Registro c = Registro::object();
        c["texto"] = a_std(texto);
        c["posicion"] = texto_campo(item, "posicion") == QLatin1String("arriba") ? "arriba" : "final";
        r.push_back(c);
    }
    return r;
}

QStringList _campos_extra_en(const Registro &campos_extra, const QString &posicion)
{
    QStringList r;
    for (const Registro &c : campos_extra_activos(campos_extra))
        if (texto_campo(c, "posicion") == posicion)
            r << texto_campo(c, "texto");
    return r;
}

std::optional<QString> _nombre_empleado_para_ticket(const Registro &venta)
{
    const QString completo = texto_campo(venta, "empleado_nombre_completo");
    if (!completo.isEmpty())
        return completo;
    const QString usuario = texto_campo(venta, "empleado_usuario");
    if (!usuario.isEmpty())
        return usuario;
    return std::nullopt;
}

QString _cantidad(const Registro &linea)
{
    const QString unidad = unidades::normalizar(texto_campo(linea, "unidad_venta"));
    const double q = numero_requerido(linea, "cantidad");
    if (unidades::es_entera(unidad))
        return unidades::formatear(q, unidad, false);
    return unidades::formatear(q, unidad, true);
}

QString _nombre_con_variante(const Registro &linea)
{
    const QString nombre = texto_campo(linea, "nombre_producto");
    const QString variante = texto_campo(linea, "variante_desc");
    return variante.isEmpty() ? nombre : nombre + QStringLiteral(" (") + variante + QLatin1Char(')');
}

QFont _cargar_fuente(const QString &familia, int tamano_px, bool negrita)
{
    QString elegida = QStringLiteral("Courier New");
    for (const FuenteTicket &f : FUENTES_TICKET)
        if (familia == QLatin1String(f.familia))
            elegida = familia;
    QFont fuente(familia_instalada(elegida));
    fuente.setPixelSize(std::max(1, tamano_px));
    fuente.setBold(negrita);
    fuente.setStyleHint(QFont::AnyStyle, QFont::PreferAntialias);
    return fuente;
}

QStringList _partir_para_que_quepa(const QString &texto, const QFont &fuente, double ancho)
{
    static const QRegularExpression blancos(QStringLiteral("\\s+"));
    const QStringList palabras = texto.split(blancos, Qt::SkipEmptyParts);
    if (palabras.isEmpty())
        return {QString()};
    const QFontMetricsF m(fuente);
    QStringList filas;
    QString actual;
    for (const QString &p : palabras) {
        if (actual.isEmpty()) {
            actual = p;
            continue;
        }
        const QString con = actual + QLatin1Char(' ') + p;
        if (m.horizontalAdvance(con) <= ancho)
            actual = con;
        else {
            filas << actual;
            actual = p;
        }
    }
    filas << actual;
    return filas;
}

MedidasTicket medidas_de(const Registro &config)
{
    MedidasTicket m{};
    const qint64 por_ciento = std::clamp<qint64>(entero_de_config(config, "escala_contenido", 100), 50, 200);
    m.escala = double(por_ciento) / 100.0;
    m.ancho_px = int(entero_de_config(config, "ancho_papel_px", 480));
    if (m.ancho_px <= 0)
        danado(QStringLiteral("el ancho de papel no es válido: %1").arg(m.ancho_px));
    m.tamano = std::max(8, redondo(double(entero_de_config(config, "fuente_tamano", 16)) * m.escala));
    m.tamano_chico = std::max(8, m.tamano - 4);
    m.alto_linea = int(m.tamano * 1.4);
    m.margen = std::max(4, redondo(16 * m.escala));
    m.x_izq = m.margen;
    m.x_der = m.ancho_px - m.margen;
    m.centro = m.ancho_px / 2.0;
    return m;
}

QImage recortar_al_contenido(const QImage &imagen, int respiro)
{
    if (imagen.isNull())
        return imagen;
    const QImage rgb = imagen.convertToFormat(QImage::Format_RGB32);
    for (int y = rgb.height() - 1; y >= 0; --y) {
        const auto *fila = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            const QRgb c = fila[x];
            // The grey level of ITU-R 601, as image libraries convert to grey.
            const int gris = (qRed(c) * 299 + qGreen(c) * 587 + qBlue(c) * 114) / 1000;
            if (gris < 250) {
                const int alto = std::min(rgb.height(), y + 1 + std::max(0, respiro));
                return imagen.copy(0, 0, imagen.width(), alto);
            }
        }
    }
    return imagen;
}

// ---- the ticket ---------------------------------------------------------------------------------

QString generar_ticket_texto(const QString &nombre_negocio, const Registro &venta,
                             const QList<Registro> &detalle, int ancho,
                             const Registro &campos_extra)
{
    const QString regla(ancho, QLatin1Char('='));
    const QString separador(ancho, QLatin1Char('-'));
    QStringList l;
    l << regla << centrado(nombre_negocio, ancho) << regla;
    l << lineas_de_info(venta, campos_extra);
    l << separador;
    l << a_la_izquierda(QStringLiteral("Producto"), 18) + a_la_derecha(QStringLiteral("Cant"), 4)
             + a_la_derecha(QStringLiteral("P.Unit"), 9) + a_la_derecha(QStringLiteral("Subt."), 9);
    l << separador;
    for (const Registro &d : detalle) {
        const QString nombre = _nombre_con_variante(d);
        const QString numeros = a_la_derecha(_cantidad(d), 7) + QLatin1Char(' ')
                                + a_la_derecha(monto(numero_requerido(d, "precio_unitario")), 9)
                                + QLatin1Char(' ')
                                + a_la_derecha(monto(numero_requerido(d, "subtotal")), 9);
        if (largo(nombre) <= 18)
            l << a_la_izquierda(nombre, 18) + numeros;
        else
            l << nombre << QString(18, QLatin1Char(' ')) + numeros;
    }
    l << separador;
    const Descuento desc = descuento_de(venta);
    const auto par = [](const QString &etiqueta, double valor) {
        return a_la_derecha(etiqueta, 29) + QLatin1Char(' ') + a_la_derecha(monto(valor), 9);
    };
    if (desc.hay) {
        l << a_la_derecha(desc.porcentaje != 0
                              ? QStringLiteral("Descuento cliente (%1%):").arg(texto_corto(desc.porcentaje))
                              : QStringLiteral("Promoción aplicada:"),
                          29);
        l << par(QStringLiteral("Ahorraste:"), desc.monto);
    }
    l << par(QStringLiteral("TOTAL:"), numero_requerido(venta, "total"));
    const QString metodo = texto_campo(venta, "metodo_pago");
    if (!metodo.isEmpty())
        l << QStringLiteral("Pago: ") + metodo;
    if (presente(venta, "recibido")) {
        l << par(QStringLiteral("Recibido:"), numero_requerido(venta, "recibido"));
        const double saldo = numero_opcional(venta, "saldo_pendiente");
        if (saldo > 0.005)
            l << par(QStringLiteral("Saldo pendiente:"), saldo);
        else
            l << par(QStringLiteral("Cambio:"), numero_opcional(venta, "cambio"));
    }
    l << regla << centrado(QStringLiteral("¡Gracias por su compra!"), ancho)
      << centrado(QStringLiteral("Conserve su ticket"), ancho) << regla;
    const QStringList finales = _campos_extra_en(campos_extra, QStringLiteral("final"));
    if (!finales.isEmpty()) {
        for (const QString &f : finales)
            l << centrado(f, ancho);
        l << regla;
    }
    return l.join(QLatin1Char('\n'));
}

QImage generar_ticket_imagen(const QString &nombre_negocio, const Registro &venta,
                             const QList<Registro> &detalle, const Registro &config,
                             const QString &logo_path)
{
    const MedidasTicket m = medidas_de(config);
    const QString familia = presente(config, "fuente_familia")
                                ? texto_campo(config, "fuente_familia")
                                : QStringLiteral("Courier New");
    const bool negrita = bandera_de_config(config, "negrita", false);
    const QFont normal = _cargar_fuente(familia, m.tamano, false);
    const QFont chica = _cargar_fuente(familia, m.tamano_chico, false);
    const QFont gruesa = negrita ? _cargar_fuente(familia, m.tamano, true) : normal;
    const QFont chica_gruesa = negrita ? _cargar_fuente(familia, m.tamano_chico, true) : chica;
    const std::optional<QImage> logo = logo_para(config, logo_path, m.escala);

    const Registro campos = campos_de_config(config);
    const QStringList info = lineas_de_info(venta, campos);
    const QStringList finales = _campos_extra_en(campos, QStringLiteral("final"));

    const double borde_cant = m.x_izq + (m.x_der - m.x_izq) * 0.55;
    const double borde_unit = m.x_izq + (m.x_der - m.x_izq) * 0.75;
    const double ancho_producto = borde_cant - m.x_izq - 8;
    const QFontMetricsF medida_chica(chica);

    struct Renglon
    {
        QString nombre, cantidad, unitario, subtotal;
        bool cabe;
    };
    QList<Renglon> renglones;
    int no_caben = 0;
    for (const Registro &d : detalle) {
        Renglon r{_nombre_con_variante(d), _cantidad(d), monto(numero_requerido(d, "precio_unitario")),
                  monto(numero_requerido(d, "subtotal")), false};
        r.cabe = medida_chica.horizontalAdvance(r.nombre) <= ancho_producto;
        if (!r.cabe)
            ++no_caben;
        renglones << r;
    }

    struct Pie
    {
        QString etiqueta, valor;
        bool par;
    };
    QList<Pie> pie;
    const Descuento desc = descuento_de(venta);
    if (desc.hay)
        pie << Pie{desc.porcentaje != 0
                       ? QStringLiteral("Ahorraste (%1%):").arg(texto_corto(desc.porcentaje))
                       : QStringLiteral("Ahorraste (promoción):"),
                   monto(desc.monto), true};
    const QString metodo = texto_campo(venta, "metodo_pago");
    if (!metodo.isEmpty())
        pie << Pie{QStringLiteral("Pago: ") + metodo, QString(), false};
    if (presente(venta, "recibido")) {
        pie << Pie{QStringLiteral("Recibido:"), monto(numero_requerido(venta, "recibido")), true};
        const double saldo = numero_opcional(venta, "saldo_pendiente");
        if (saldo > 0.005)
            pie << Pie{QStringLiteral("Saldo pendiente:"), monto(saldo), true};
        else
            pie << Pie{QStringLiteral("Cambio:"), monto(numero_opcional(venta, "cambio")), true};
    }
    const QString total = monto(numero_requerido(venta, "total"));

    const int alto_logo = logo ? logo->height() + 10 : 0;
    const int filas = 1 + int(finales.size()) + int(info.size()) + int(renglones.size()) + no_caben
                      + int(pie.size()) + 8;
    QImage img = lienzo(m.ancho_px, m.margen + alto_logo + m.alto_linea * filas + m.margen);
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setPen(Qt::black);
        Pintor t{p};
        double y = m.margen;
        if (logo) {
            p.drawImage(QPointF(m.centro - logo->width() / 2.0, y), *logo);
            y += logo->height() + 10;
        }
        t.centro(m.centro, y, nombre_negocio, gruesa);
        y += m.alto_linea;
        t.regla(m.x_izq, m.x_der, int(y), m.alto_linea);
        y += m.alto_linea;
        for (const QString &linea : info) {
            t.izq(m.x_izq, y, linea, chica);
            y += m.alto_linea;
        }
        t.regla(m.x_izq, m.x_der, int(y), m.alto_linea);
        y += m.alto_linea;
        t.izq(m.x_izq, y, QStringLiteral("Producto"), chica_gruesa);
        t.der(borde_cant, y, QStringLiteral("Cant"), chica_gruesa);
        t.der(borde_unit, y, QStringLiteral("P.Unit"), chica_gruesa);
        t.der(m.x_der, y, QStringLiteral("Subt."), chica_gruesa);
        y += m.alto_linea;
        for (const Renglon &r : renglones) {
            t.izq(m.x_izq, y, r.nombre, chica);
            if (!r.cabe)
                y += m.alto_linea;
            t.der(borde_cant, y, r.cantidad, chica);
            t.der(borde_unit, y, r.unitario, chica);
            t.der(m.x_der, y, r.subtotal, chica);
            y += m.alto_linea;
        }
        t.regla(m.x_izq, m.x_der, int(y), m.alto_linea);
        y += m.alto_linea;
        t.der(m.x_der, y, QStringLiteral("TOTAL: ") + total, gruesa);
        y += m.alto_linea;
        for (const Pie &f : pie) {
            t.izq(m.x_izq, y, f.etiqueta, chica);
            if (f.par)
                t.der(m.x_der, y, f.valor, chica);
            y += m.alto_linea;
        }
        t.regla(m.x_izq, m.x_der, int(y), m.alto_linea);
        y += m.alto_linea;
        t.centro(m.centro, y, QStringLiteral("¡Gracias por su compra!"), chica);
        y += m.alto_linea;
        t.centro(m.centro, y, QStringLiteral("Conserve su ticket"), chica);
        y += m.alto_linea;
        for (const QString &f : finales) {
            t.centro(m.centro, y, f, chica);
            y += m.alto_linea;
        }
    }
    return recortar_al_contenido(img);
}

// ---- the receipt of a payment on account ----------------------------------------------------------

QList<RenglonComprobante> _renglones_del_comprobante(const Registro &c, const Registro &campos_extra)
{
    QList<RenglonComprobante> r;
    const auto fila = [&r](const char *tipo, const QString &texto, const QString &valor = QString()) {
        r.append({QString::fromLatin1(tipo), texto, valor});
    };
    fila("negrita_centro", QStringLiteral("Comprobante de abono"));
    fila("texto", QStringLiteral("Fecha: ") + texto_campo(c, "fecha"));
    for (const auto &[clave, etiqueta] : {std::pair{"cliente", "Cliente: "}, std::pair{"cobro", "Cobró: "},
                                         std::pair{"metodo_pago", "Pago: "}}) {
        const QString v = texto_campo(c, clave);
        if (!v.isEmpty())
            fila("texto", QString::fromUtf8(etiqueta) + v);
    }
    for (const QString &a : _campos_extra_en(campos_extra, QStringLiteral("arriba")))
        fila("texto", a);
    fila("linea", QString());
    if (tiene(c, "partes") && c.at("partes").is_array()) {
        for (const Registro &parte : c.at("partes")) {
            QString etiqueta = texto_campo(parte, "etiqueta");
            if (etiqueta.isEmpty())
                etiqueta = QStringLiteral("Cuenta");
            const QString nota = texto_campo(parte, "nota").trimmed();
            if (!nota.isEmpty())
                etiqueta += QStringLiteral(" · ") + nota;
            fila("cuenta", etiqueta);
            fila("par", QStringLiteral("Debía:"), monto(numero_opcional(parte, "saldo_antes")));
            fila("par", QStringLiteral("Abono:"), monto(numero_opcional(parte, "aplicado")));
            fila("par", QStringLiteral("Queda:"), monto(numero_opcional(parte, "saldo_despues")));
        }
    }
    fila("linea", QString());
    fila("total", QStringLiteral("TOTAL ABONADO:"), monto(numero_opcional(c, "total_abonado")));
    fila("resumen", QStringLiteral("Sigue debiendo:"), monto(numero_opcional(c, "queda")));
    fila("linea", QString());
    fila("centro", QStringLiteral("¡Gracias por su pago!"));
    fila("centro", QStringLiteral("Conserve su comprobante"));
    const QStringList finales = _campos_extra_en(campos_extra, QStringLiteral("final"));
    if (!finales.isEmpty()) {
        fila("linea", QString());
        for (const QString &f : finales)
            fila("centro", f);
    }
    return r;
}

QString generar_comprobante_abono_texto(const QString &nombre_negocio, const Registro &comprobante,
                                        int ancho, const Registro &campos_extra)
{
    const QString regla(ancho, QLatin1Char('='));
    QStringList l;
    l << regla << centrado(nombre_negocio, ancho) << regla;
    for (const RenglonComprobante &r : _renglones_del_comprobante(comprobante, campos_extra)) {
        if (r.tipo == QLatin1String("linea"))
            l << QString(ancho, QLatin1Char('-'));
        else if (r.tipo == QLatin1String("par") || r.tipo == QLatin1String("total")
                 || r.tipo == QLatin1String("resumen"))
            l << a_la_derecha(r.texto, ancho - 11) + QLatin1Char(' ') + a_la_derecha(r.valor, 10);
        else if (r.tipo == QLatin1String("centro") || r.tipo == QLatin1String("negrita_centro"))
            l << centrado(r.texto, ancho);
        else
            l << envolver(r.texto, ancho);
    }
    l << regla;
    return l.join(QLatin1Char('\n'));
}

QImage generar_comprobante_abono_imagen(const QString &nombre_negocio, const Registro &comprobante,
                                        const Registro &config, const QString &logo_path)
{
    const MedidasTicket m = medidas_de(config);
    const QString familia = presente(config, "fuente_familia")
                                ? texto_campo(config, "fuente_familia")
                                : QStringLiteral("Courier New");
    const bool negrita = bandera_de_config(config, "negrita", false);
    const QFont normal = _cargar_fuente(familia, m.tamano, false);
    const QFont chica = _cargar_fuente(familia, m.tamano_chico, false);
    const QFont gruesa = negrita ? _cargar_fuente(familia, m.tamano, true) : normal;
    const QFont de_cuenta = gruesa;
    const std::optional<QImage> logo = logo_para(config, logo_path, m.escala);
    const double ancho_util = m.x_der - m.x_izq;

    QList<RenglonComprobante> dibujo;
    dibujo.append({QStringLiteral("negrita_centro"), nombre_negocio, QString()});
    dibujo.append({QStringLiteral("linea"), QString(), QString()});
    for (const RenglonComprobante &r : _renglones_del_comprobante(comprobante, campos_de_config(config))) {
        if (r.tipo == QLatin1String("texto") || r.tipo == QLatin1String("cuenta")) {
            const QFont &f = r.tipo == QLatin1String("texto") ? chica : de_cuenta;
            for (const QString &pedazo : _partir_para_que_quepa(r.texto, f, ancho_util))
                dibujo.append({r.tipo, pedazo, QString()});
        } else {
            dibujo.append(r);
        }
    }

    const int alto_logo = logo ? logo->height() + 10 : 0;
    QImage img = lienzo(m.ancho_px, m.margen + alto_logo + m.alto_linea * int(dibujo.size()) + m.margen);
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setPen(Qt::black);
        Pintor t{p};
        double y = m.margen;
        if (logo) {
            p.drawImage(QPointF(m.centro - logo->width() / 2.0, y), *logo);
            y += logo->height() + 10;
        }
        for (const RenglonComprobante &r : dibujo) {
            if (r.tipo == QLatin1String("linea"))
                t.regla(m.x_izq, m.x_der, int(y), m.alto_linea);
            else if (r.tipo == QLatin1String("negrita_centro"))
                t.centro(m.centro, y, r.texto, gruesa);
            else if (r.tipo == QLatin1String("centro"))
                t.centro(m.centro, y, r.texto, chica);
            else if (r.tipo == QLatin1String("total")) {
                t.izq(m.x_izq, y, r.texto, gruesa);
                t.der(m.x_der, y, r.valor, gruesa);
            } else if (r.tipo == QLatin1String("resumen")) {
                t.izq(m.x_izq, y, r.texto, chica);
                t.der(m.x_der, y, r.valor, chica);
            } else if (r.tipo == QLatin1String("par")) {
                t.izq(m.x_izq + m.margen, y, r.texto, chica);
                t.der(m.x_der, y, r.valor, chica);
            } else if (r.tipo == QLatin1String("cuenta"))
                t.izq(m.x_izq, y, r.texto, de_cuenta);
            else
                t.izq(m.x_izq, y, r.texto, chica);
            y += m.alto_linea;
        }
    }
    return recortar_al_contenido(img);
}
