// The image ticket on paper: every text drawn alone to find where its ink really falls, over a
// table of names × quantities × papers × every size and scale the settings dialog offers. No two
// texts of one row may share a column of ink, and no ink may fall outside the paper.
#include "caja/ticket.h"
#include "reportes/app_grafica.h"

#include <QHash>
#include <QPainter>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

class TintaDelTicket : public ::testing::Test
{
protected:
    void SetUp() override { asegurar_app_grafica(); }
};

struct Tinta
{
    int izquierda = 0, derecha = -1; // columns of the paper; derecha < izquierda: no ink
};

// Where the ink of one text falls, in paper columns: the text is drawn alone on a canvas wider
// than the paper by a font's height on each side, so ink beyond either edge is seen, not cut.
Tinta tinta_de(const PiezaTicket &p, int alto_linea)
{
    static QHash<QString, Tinta> vistas; // the same text and font land the same way
    const QFontMetricsF m(p.fuente);
    const int holgura = int(m.height()) + 4;
    const double x_entero = std::floor(p.x);
    const QString clave = p.texto + QChar(0) + p.fuente.toString() + QChar(0)
                          + QString::number(p.x - x_entero);
    Tinta t;
    if (const auto it = vistas.constFind(clave); it != vistas.constEnd())
        t = *it;
    else {
        QImage lienzo(int(m.horizontalAdvance(p.texto)) + 2 * holgura, alto_linea * 2,
                      QImage::Format_RGB32);
        lienzo.fill(Qt::white);
        {
            QPainter pintor(&lienzo);
            pintor.setRenderHint(QPainter::TextAntialiasing);
            pintor.setPen(Qt::black);
            pintor.setFont(p.fuente);
            pintor.drawText(QPointF(holgura + (p.x - x_entero), alto_linea / 2.0 + m.ascent()),
                            p.texto);
        }
        int izq = lienzo.width(), der = -1;
        for (int y = 0; y < lienzo.height(); ++y) {
            const auto *fila = reinterpret_cast<const QRgb *>(lienzo.constScanLine(y));
            for (int x = 0; x < lienzo.width(); ++x)
                if (qGray(fila[x]) < 250) {
                    izq = std::min(izq, x);
                    der = std::max(der, x);
                }
        }
        t = der < 0 ? Tinta{} : Tinta{izq - holgura, der - holgura};
        vistas.insert(clave, t);
    }
    if (t.derecha >= t.izquierda) {
        t.izquierda += int(x_entero);
        t.derecha += int(x_entero);
    }
    return t;
}

// Every text of the drawing checked; the first fault found is described.
std::optional<std::string> falla_de_tinta(const DibujoTicket &d)
{
    QHash<int, QList<std::pair<Tinta, QString>>> por_fila;
    for (const PiezaTicket &p : d.piezas) {
        const Tinta t = tinta_de(p, d.medidas.alto_linea);
        if (t.derecha < t.izquierda)
            continue;
        if (t.izquierda < 0 || t.derecha >= d.medidas.ancho_px)
            return "«" + p.texto.toStdString() + "» sale del papel: tinta de "
                   + std::to_string(t.izquierda) + " a " + std::to_string(t.derecha);
        por_fila[p.fila].append({t, p.texto});
    }
    for (auto it = por_fila.begin(); it != por_fila.end(); ++it) {
        auto piezas = it.value();
        std::sort(piezas.begin(), piezas.end(),
                  [](const auto &a, const auto &b) { return a.first.izquierda < b.first.izquierda; });
        for (int i = 1; i < piezas.size(); ++i)
            if (piezas[i].first.izquierda <= piezas[i - 1].first.derecha)
                return "«" + piezas[i - 1].second.toStdString() + "» y «"
                       + piezas[i].second.toStdString() + "» se enciman en el renglón "
                       + std::to_string(it.key());
    }
    return std::nullopt;
}

Registro linea(const QString &nombre, const char *unidad, double cantidad, double precio,
               double subtotal)
{
    Registro l = Registro::object();
    l["nombre_producto"] = nombre.toStdString();
    l["variante_desc"] = nullptr;
    l["unidad_venta"] = unidad;
    l["cantidad"] = cantidad;
    l["precio_unitario"] = precio;
    l["subtotal"] = subtotal;
    return l;
}

// Names of 18 to 60 characters, with accents, emoji and a word longer than the paper is wide;
// each sold by the piece, by the kilo (0.750 and 4.250 kg) and at a unit price of 1,234.50.
QList<Registro> detalle_de_prueba()
{
    const QStringList nombres{
        QStringLiteral("Azúcar morena fina"),                    // 18
        QStringLiteral("Semilla de girasol orgánica"),           // 27
        QStringLiteral("Dulce de tamarindo a granel"),           // 27
        QStringLiteral("Lápices de colores 🎨 caja de 24 ✏️"),
        QStringLiteral("Cuaderno profesional de raya con espiral doble, 200 hojas"),
        QStringLiteral("Supercalifragilisticoexpialidosoextralargo"),
    };
    QList<Registro> r;
    for (const QString &n : nombres) {
        r << linea(n, "pieza", 1, 1234.5, 1234.5) << linea(n, "kilo", 0.75, 88.0, 66.0)
          << linea(n, "kilo", 4.25, 1234.5, 5246.63) << linea(n, "pieza", 12, 1234.5, 14814.0);
        Registro devuelta = linea(n, "metro", 1234.5, 1.5, 1851.75);
        devuelta["cantidad_devuelta"] = 234.5;
        devuelta["reembolso"] = 351.75;
        r << devuelta;
    }
    return r;
}

Registro venta_de_prueba()
{
    Registro v = Registro::object();
    v["id"] = 123456;
    v["fecha"] = "2026-03-15 14:30:05";
    v["cliente"] = "María Guadalupe Hernández de la Concepción";
    v["empleado_nombre_completo"] = "Ana Sofía López Ruiz de Montenegro";
    v["empleado_usuario"] = "ana";
    v["metodo_pago"] = "Transferencia";
    v["total"] = 99999.0;
    v["recibido"] = 12345.67;
    v["cambio"] = 0.0;
    v["descuento_porcentaje"] = 12.5;
    v["descuento_monto"] = 1234.56;
    v["saldo_pendiente"] = 86419.83;
    v["devuelto"] = 1234.5;
    v["reembolsado"] = 234.5;
    return v;
}

Registro config(int ancho, int tamano, int escala, const char *familia, bool negrita)
{
    Registro c = Registro::object();
    c["fuente_familia"] = familia;
    c["fuente_tamano"] = tamano;
    c["mostrar_logo"] = false;
    c["negrita"] = negrita;
    c["ancho_papel_px"] = ancho;
    c["escala_contenido"] = escala;
    c["campos_extra"] = Registro::parse(
        R"([{"texto": "RFC ABCD123456T1A · Av. Juárez 1234, Col. Centro", "posicion": "arriba"},
            {"texto": "Síguenos en Facebook 👍 /papeleria.azul.del.centro", "posicion": "final"}])");
    return c;
}

} // namespace

TEST_F(TintaDelTicket, NingunTextoSeEncimaNiSaleDelPapel)
{
    const QList<Registro> detalle = detalle_de_prueba();
    const Registro venta = venta_de_prueba();
    const std::array<int, 6> tamanos{20, 22, 24, 26, 28, 30};
    const std::array<int, 2> anchos{384, 576};
    int dibujos = 0;
    for (const int ancho : anchos)
        for (const int tamano : tamanos)
            for (const int escala : ESCALAS_CONTENIDO_TICKET) {
                const bool negrita = (tamano / 2 + escala) % 2 == 0;
                const DibujoTicket d = componer_ticket("Papelería y Regalos «La Estrella del Centro»",
                                                       venta, detalle,
                                                       config(ancho, tamano, escala, "Courier New", negrita));
                const auto falla = falla_de_tinta(d);
                ASSERT_FALSE(falla) << ancho << " px, letra " << tamano << ", " << escala
                                    << " %: " << *falla;
                ++dibujos;
            }
    EXPECT_EQ(dibujos, 72);
}

// A proportional family, the letter-size paper and the receipt, at the extremes of the dialog.
TEST_F(TintaDelTicket, OtraFamiliaCartaYComprobante)
{
    const Registro comprobante = Registro::parse(R"({"fecha": "2026-03-15 14:30:05",
        "cliente": "María Guadalupe Hernández de la Concepción", "cobro": "Ana Sofía López Ruiz",
        "metodo_pago": "Transferencia", "partes": [
        {"etiqueta": "V123456", "nota": "Ticket #123456 con una nota larguísima de la cuenta",
         "saldo_antes": 99999.99, "aplicado": 12345.67, "saldo_despues": 87654.32}],
        "total_abonado": 12345.67, "queda": 87654.32})");
    for (const char *familia : {"Arial", "Courier New", "Times New Roman"})
        for (const int ancho : {384, 576, 850})
            for (const int tamano : {20, 30})
                for (const int escala : {75, 150}) {
                    const Registro c = config(ancho, tamano, escala, familia, true);
                    const auto en_ticket = falla_de_tinta(
                        componer_ticket("Papelería Azul", venta_de_prueba(), detalle_de_prueba(), c));
                    ASSERT_FALSE(en_ticket) << familia << " " << ancho << " " << tamano << " "
                                            << escala << ": " << *en_ticket;
                    const auto en_recibo = falla_de_tinta(
                        componer_comprobante("Papelería y Regalos «La Estrella del Centro»",
                                             comprobante, c));
                    ASSERT_FALSE(en_recibo) << familia << " " << ancho << " " << tamano << " "
                                            << escala << ": " << *en_recibo;
                }
}

// The faults the shop saw, one row each: the quantity's width counts, so the name moves up.
TEST_F(TintaDelTicket, UnNombreQueNoCabeJuntoASuCantidadSubeASuRenglon)
{
    const struct
    {
        const char *nombre;
        const char *unidad;
        double cantidad;
        int ancho, tamano, escala;
    } casos[] = {{"Semilla de girasol orgánica", "kilo", 4.25, 576, 20, 100},
                 {"Dulce de tamarindo a granel", "kilo", 0.75, 576, 20, 100},
                 {"Azúcar morena fina", "kilo", 0.75, 384, 20, 100}};
    for (const auto &c : casos) {
        const QList<Registro> detalle{linea(QString::fromUtf8(c.nombre), c.unidad, c.cantidad, 88.0, 374.0)};
        const DibujoTicket d =
            componer_ticket("X", venta_de_prueba(), detalle, config(c.ancho, c.tamano, c.escala, "Courier New", false));
        const auto nombre = std::find_if(d.piezas.begin(), d.piezas.end(), [&](const PiezaTicket &p) {
            return p.texto == QString::fromUtf8(c.nombre);
        });
        ASSERT_NE(nombre, d.piezas.end()) << c.nombre;
        const auto cantidad = std::find_if(d.piezas.begin(), d.piezas.end(), [&](const PiezaTicket &p) {
            return p.texto.endsWith(QLatin1String(" kg"));
        });
        ASSERT_NE(cantidad, d.piezas.end());
        EXPECT_EQ(cantidad->fila, nombre->fila + 1) << c.nombre;
        EXPECT_FALSE(falla_de_tinta(d)) << c.nombre;
    }
    // A short name keeps its row beside the numbers, as before.
    const DibujoTicket d = componer_ticket("X", venta_de_prueba(), {linea("Goma", "pieza", 1, 8.5, 8.5)},
                                           config(576, 20, 100, "Courier New", false));
    const auto goma = std::find_if(d.piezas.begin(), d.piezas.end(),
                                   [](const PiezaTicket &p) { return p.texto == "Goma"; });
    ASSERT_NE(goma, d.piezas.end());
    int en_su_fila = 0;
    for (const PiezaTicket &p : d.piezas)
        en_su_fila += p.fila == goma->fila;
    EXPECT_EQ(en_su_fila, 4); // name, quantity, unit price, subtotal
}
