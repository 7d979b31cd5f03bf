// Tickets and receipts: the 40-column texts against texts written out in full, the images at the
// three paper widths, the crop and the fixed business lines.
#include "caja/ticket.h"

#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Drawing text needs an application object; the core tests have none of their own.
class ConFuentes : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (QGuiApplication::instance())
            return;
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char nombre[] = "pruebas_nucleo";
        static char *argv[] = {nombre, nullptr};
        new QGuiApplication(argc, argv);
    }
};

Registro reg(const char *json) { return Registro::parse(json); }

QList<Registro> lista(const char *json)
{
    QList<Registro> r;
    for (const Registro &x : Registro::parse(json))
        r << x;
    return r;
}

Registro venta_muestra()
{
    Registro v = VENTA_MUESTRA();
    v["fecha"] = "2026-03-15 14:30";
    return v;
}

// The rows of an image that hold ink.
int filas_con_tinta(const QImage &img)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < 250) {
                ++n;
                break;
            }
    return n;
}

int ultima_fila_con_tinta(const QImage &img)
{
    for (int y = img.height() - 1; y >= 0; --y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < 250)
                return y;
    return -1;
}

const char *const ESPERADO_MUESTRA = R"~(========================================
             Papelería Azul             
========================================
Ticket No: 000001
Fecha: 2026-03-15 14:30
Atendido por: admin
----------------------------------------
Producto          Cant   P.Unit    Subt.
----------------------------------------
Cuaderno profesional raya 100 hojas
                        2     45.00     90.00
Plástico para forrar (Transparente)
                   2.50 m     12.00     30.00
Copia carta blanco y negro
                       60      1.00     60.00
----------------------------------------
                       TOTAL:    180.00
Pago: Efectivo
                    Recibido:    200.00
                      Cambio:     20.00
========================================
        ¡Gracias por su compra!         
           Conserve su ticket           
========================================)~";

const char *const ESPERADO_CREDITO = R"~(========================================
               Mi Tienda                
========================================
Ticket No: 001234
Fecha: 2026-03-16 09:05:00
Cliente: María López
Atendido por: Beto Cajero
RFC ABC123456T1A
Tel.: 55 1234 5678
----------------------------------------
Producto          Cant   P.Unit    Subt.
----------------------------------------
Lápiz HB amarillo       3      5.50     16.50
Cable dúplex 2x14 12.75 m     18.00    229.50
Semilla de girasol0.735 kg    120.00     88.20
Engargolado             1  1,054.69  1,054.69
----------------------------------------
     Descuento cliente (10%):
                   Ahorraste:    138.89
                       TOTAL:  1,250.00
Pago: Abonos
                    Recibido:     50.00
             Saldo pendiente:  1,200.00
========================================
        ¡Gracias por su compra!         
           Conserve su ticket           
========================================
          Síguenos en Facebook          
========================================)~";

const char *const ESPERADO_REDONDEO = R"~(========================================
Una papelería con un nombre muy largo que no cabe
========================================
Ticket No: 000007
Fecha: 2026-03-16
----------------------------------------
Producto          Cant   P.Unit    Subt.
----------------------------------------
Promo lápices x12       1    100.50    100.50
----------------------------------------
                       TOTAL:    101.00
Pago: Efectivo
========================================
        ¡Gracias por su compra!         
           Conserve su ticket           
========================================)~";

const char *const ESPERADO_RECIBO = R"~(========================================
             Papelería Azul             
========================================
          Comprobante de abono          
Fecha: 2026-03-15 14:30:05
Cliente: María López
Cobró: admin
Pago: Efectivo
RFC ABC123456T1A
----------------------------------------
Venta #000012
                       Debía:     500.00
                       Abono:     300.00
                       Queda:     200.00
Venta #000015 · apartado de útiles
escolares para el regreso a clases
                       Debía:   1,200.00
                       Abono:   1,200.00
                       Queda:       0.00
Cuenta
                       Debía:      80.50
                       Abono:       0.01
                       Queda:      80.49
----------------------------------------
               TOTAL ABONADO:   1,500.01
              Sigue debiendo:     280.49
----------------------------------------
         ¡Gracias por su pago!          
        Conserve su comprobante         
----------------------------------------
       Gracias por su preferencia       
========================================)~";

} // namespace

TEST(TicketTexto, VentaDeMuestra)
{
    EXPECT_EQ(generar_ticket_texto("Papelería Azul", venta_muestra(), DETALLE_MUESTRA()).toStdString(),
              ESPERADO_MUESTRA);
}

TEST(TicketTexto, CreditoConDescuentoYLineasFijas)
{
    const Registro venta = reg(R"({"id": 1234, "fecha": "2026-03-16 09:05:00", "cliente": "María López",
        "metodo_pago": "Abonos", "recibido": 50.0, "cambio": 0.0, "total": 1250.0,
        "empleado_usuario": "beto", "empleado_nombre_completo": "Beto Cajero",
        "descuento_porcentaje": 10, "descuento_monto": 138.89, "saldo_pendiente": 1200.0})");
    const QList<Registro> detalle = lista(R"([
        {"nombre_producto": "Lápiz HB amarillo", "variante_desc": null, "unidad_venta": "pieza",
         "cantidad": 3.0, "precio_unitario": 5.5, "subtotal": 16.5},
        {"nombre_producto": "Cable dúplex 2x14", "variante_desc": "", "unidad_venta": "metro",
         "cantidad": 12.75, "precio_unitario": 18.0, "subtotal": 229.5},
        {"nombre_producto": "Semilla de girasol", "unidad_venta": "kilo",
         "cantidad": 0.735, "precio_unitario": 120.0, "subtotal": 88.2},
        {"nombre_producto": "Engargolado", "variante_desc": null,
         "cantidad": 1, "precio_unitario": 1054.69, "subtotal": 1054.69}])");
    const Registro campos = reg(R"([{"texto": " RFC ABC123456T1A ", "posicion": "arriba"},
        {"etiqueta": "Tel.", "valor": "55 1234 5678", "posicion": "arriba"},
        {"texto": "Síguenos en Facebook", "posicion": "abajo"},
        {"texto": "   ", "posicion": "arriba"}])");
    EXPECT_EQ(generar_ticket_texto("Mi Tienda", venta, detalle, 40, campos).toStdString(),
              ESPERADO_CREDITO);
}

// The whole-peso rounding raised the total: the stored discount is negative and is not printed.
TEST(TicketTexto, RedondeoHaciaArribaNoEsAhorroYSinRecibido)
{
    const Registro venta = reg(R"({"id": 7, "fecha": "2026-03-16", "cliente": "", "metodo_pago": "Efectivo",
        "recibido": null, "cambio": 0.0, "total": 101.0, "empleado_usuario": "",
        "descuento_porcentaje": 0, "descuento_monto": -0.5, "saldo_pendiente": 0})");
    const QList<Registro> detalle = lista(R"([{"nombre_producto": "Promo lápices x12",
        "cantidad": 1, "precio_unitario": 100.5, "subtotal": 100.5}])");
    EXPECT_EQ(generar_ticket_texto("Una papelería con un nombre muy largo que no cabe", venta, detalle)
                  .toStdString(),
              ESPERADO_REDONDEO);
}

TEST(TicketTexto, FilosDelSaldoYDeLaPromocion)
{
    Registro v = venta_muestra();
    v["saldo_pendiente"] = 0.005;
    EXPECT_TRUE(generar_ticket_texto("X", v, {}).contains("Cambio:"));
    v["saldo_pendiente"] = 0.0051;
    EXPECT_TRUE(generar_ticket_texto("X", v, {}).contains("Saldo pendiente:"));
    v["descuento_monto"] = 12.0;
    v["descuento_porcentaje"] = 0;
    const QString t = generar_ticket_texto("X", v, {});
    EXPECT_TRUE(t.contains("          Promoción aplicada:\n")) << t.toStdString();
    v["descuento_porcentaje"] = 12.5;
    EXPECT_TRUE(generar_ticket_texto("X", v, {}).contains("Descuento cliente (12.5%):"));
}

TEST(TicketTexto, RegistrosDanadosFallan)
{
    Registro sin_id = venta_muestra();
    sin_id.erase("id");
    EXPECT_THROW(generar_ticket_texto("X", sin_id, {}), std::runtime_error);
    Registro total_texto = venta_muestra();
    total_texto["total"] = "ciento ochenta";
    EXPECT_THROW(generar_ticket_texto("X", total_texto, {}), std::runtime_error);
    QList<Registro> detalle = DETALLE_MUESTRA();
    detalle[0]["subtotal"] = Registro::array();
    EXPECT_THROW(generar_ticket_texto("X", venta_muestra(), detalle), std::runtime_error);
}

TEST(ComprobanteTexto, AbonoRepartidoEnTresCuentas)
{
    const Registro c = reg(R"({"fecha": "2026-03-15 14:30:05", "cliente": "María López", "cobro": "admin",
        "metodo_pago": "Efectivo", "partes": [
          {"etiqueta": "Venta #000012", "nota": "", "saldo_antes": 500.0, "aplicado": 300.0, "saldo_despues": 200.0},
          {"etiqueta": "Venta #000015", "nota": "  apartado de útiles escolares para el regreso a clases  ",
           "saldo_antes": 1200.0, "aplicado": 1200.0, "saldo_despues": 0.0},
          {"etiqueta": "", "nota": "   ", "saldo_antes": 80.5, "aplicado": 0.01, "saldo_despues": 80.49}],
        "total_abonado": 1500.01, "queda": 280.49})");
    const Registro campos = reg(R"([{"texto": "RFC ABC123456T1A", "posicion": "arriba"},
                                    {"texto": "Gracias por su preferencia", "posicion": "final"}])");
    EXPECT_EQ(generar_comprobante_abono_texto("Papelería Azul", c, 40, campos).toStdString(),
              ESPERADO_RECIBO);
    // Everything missing still draws: empty texts and zeros.
    const QString vacio = generar_comprobante_abono_texto("", Registro::object());
    EXPECT_TRUE(vacio.contains("\nFecha:\n"));
    EXPECT_TRUE(vacio.contains("TOTAL ABONADO:       0.00"));
}

TEST(CamposExtra, Normalizacion)
{
    const Registro r = campos_extra_activos(reg(R"([
        {"etiqueta": "RFC", "valor": "ABC123456T1A"},
        {"etiqueta": "", "valor": "Solo valor", "posicion": "arriba"},
        {"etiqueta": "Solo etiqueta"},
        {"texto": "  Gracias  ", "posicion": "Arriba"},
        {"texto": "", "etiqueta": "Tel", "valor": "55", "posicion": "arriba"}])"));
    EXPECT_EQ(r.dump(), R"([{"texto":"RFC: ABC123456T1A","posicion":"final"},)"
                        R"({"texto":"Solo valor","posicion":"arriba"},)"
                        R"({"texto":"Gracias","posicion":"final"},)"
                        R"({"texto":"Tel: 55","posicion":"arriba"}])");
    EXPECT_EQ(campos_extra_activos(Registro()).dump(), "[]");
    EXPECT_EQ(_campos_extra_en(r, "arriba"), (QStringList{"Solo valor", "Tel: 55"}));
}

TEST(Recorte, SinTintaYUltimaFila)
{
    QImage blanca(30, 40, QImage::Format_RGB32);
    blanca.fill(Qt::white);
    EXPECT_EQ(recortar_al_contenido(blanca).size(), QSize(30, 40));
    QImage punto = blanca;
    punto.setPixel(3, 39, qRgb(0, 0, 0));
    EXPECT_EQ(recortar_al_contenido(punto).height(), 40);
    punto.setPixel(3, 39, qRgb(255, 255, 255));
    punto.setPixel(3, 10, qRgb(249, 249, 249)); // grey 249: ink
    EXPECT_EQ(recortar_al_contenido(punto).height(), 13);
    EXPECT_EQ(recortar_al_contenido(punto, 0).height(), 11);
    QImage casi = blanca;
    casi.setPixel(3, 10, qRgb(250, 250, 250)); // grey 250: paper
    EXPECT_EQ(recortar_al_contenido(casi).height(), 40);
}

TEST(MedidasDelTicket, TamanosYEscalas)
{
    struct Caso
    {
        int tamano, escala;
        int esperado_tamano, esperado_margen;
    } casos[] = {{20, 100, 20, 16}, {22, 75, 16, 12}, {22, 125, 28, 20}, {20, 90, 18, 14},
                 {20, 40, 10, 8},   {20, 300, 40, 32}, {4, 100, 8, 16}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(testing::Message() << c.tamano << " al " << c.escala);
        Registro cfg = Registro::object();
        cfg["fuente_tamano"] = c.tamano;
        cfg["escala_contenido"] = c.escala;
        cfg["ancho_papel_px"] = 576;
        const MedidasTicket m = medidas_de(cfg);
        EXPECT_EQ(m.tamano, c.esperado_tamano);
        EXPECT_EQ(m.margen, c.esperado_margen);
    }
    Registro cfg = reg(R"({"fuente_tamano": 20, "ancho_papel_px": 576, "escala_contenido": 100})");
    const MedidasTicket m = medidas_de(cfg);
    EXPECT_EQ(m.tamano_chico, 16);
    EXPECT_EQ(m.alto_linea, 28);
    EXPECT_DOUBLE_EQ(m.x_izq + (m.x_der - m.x_izq) * 0.55, 315.2);
    EXPECT_DOUBLE_EQ(m.x_izq + (m.x_der - m.x_izq) * 0.75, 424.0);
    // Defaults of a record that lacks the keys.
    const MedidasTicket d = medidas_de(Registro::object());
    EXPECT_EQ(d.ancho_px, 480);
    EXPECT_EQ(d.tamano, 16);
}

class TicketImagen : public ConFuentes
{};

TEST_F(TicketImagen, TresPapelesSinColaEnBlanco)
{
    for (const auto &[etiqueta, ancho] : ANCHOS_PAPEL_TICKET) {
        SCOPED_TRACE(etiqueta);
        Registro cfg = reg(R"({"fuente_familia": "Courier New", "fuente_tamano": 20, "mostrar_logo": true,
                               "negrita": true, "campos_extra": [{"texto": "RFC ABC123456T1A", "posicion": "arriba"},
                               {"texto": "Síguenos en Facebook 👍", "posicion": "final"}], "escala_contenido": 100})");
        cfg["ancho_papel_px"] = ancho;
        const QImage img = generar_ticket_imagen("Papelería Azul", venta_muestra(), DETALLE_MUESTRA(), cfg);
        ASSERT_FALSE(img.isNull());
        EXPECT_EQ(img.width(), ancho);
        // Cropped two rows below the last ink: no blank tail.
        EXPECT_EQ(ultima_fila_con_tinta(img), img.height() - 3);
        EXPECT_GT(filas_con_tinta(img), 200);
    }
}

TEST_F(TicketImagen, NombreLargoOcupaOtroRenglonYLogo)
{
    QTemporaryDir carpeta;
    const QString logo = carpeta.filePath("logo.png");
    QImage l(200, 100, QImage::Format_ARGB32);
    l.fill(Qt::transparent);
    for (int x = 0; x < 200; ++x)
        l.setPixel(x, 50, qRgba(0, 0, 0, 255));
    ASSERT_TRUE(l.save(logo));
    const Registro cfg = reg(R"({"fuente_tamano": 20, "ancho_papel_px": 576, "escala_contenido": 100,
                                 "mostrar_logo": true})");
    QList<Registro> corta = DETALLE_MUESTRA();
    for (Registro &d : corta)
        d["nombre_producto"] = "Lápiz";
    const QImage con_corta = generar_ticket_imagen("X", venta_muestra(), corta, cfg);
    const QImage con_larga = generar_ticket_imagen("X", venta_muestra(), DETALLE_MUESTRA(), cfg);
    // The sample's long names each take a row of their own (28 px each at this size).
    EXPECT_GE(con_larga.height() - con_corta.height(), 2 * 28);
    const QImage con_logo = generar_ticket_imagen("X", venta_muestra(), corta, cfg, logo);
    EXPECT_EQ(con_logo.height() - con_corta.height(), 80 + 10); // 160 px wide, in proportion
    Registro sin = cfg;
    sin["mostrar_logo"] = false;
    EXPECT_EQ(generar_ticket_imagen("X", venta_muestra(), corta, sin, logo).height(), con_corta.height());
    EXPECT_EQ(generar_ticket_imagen("X", venta_muestra(), corta, cfg, carpeta.filePath("no.png")).height(),
              con_corta.height());
}

TEST_F(TicketImagen, FuenteDesconocidaEsCourier)
{
    EXPECT_EQ(_cargar_fuente("Comic Sans", 20, false).family(),
              _cargar_fuente("Courier New", 20, false).family());
    EXPECT_EQ(_cargar_fuente("Courier New", 20, true).pixelSize(), 20);
    EXPECT_TRUE(_cargar_fuente("Courier New", 20, true).bold());
}

TEST_F(TicketImagen, DanadoFalla)
{
    Registro v = venta_muestra();
    v.erase("id");
    EXPECT_THROW(generar_ticket_imagen("X", v, DETALLE_MUESTRA(), Registro::object()), std::runtime_error);
    EXPECT_THROW(generar_ticket_imagen("X", venta_muestra(), DETALLE_MUESTRA(),
                                       reg(R"({"fuente_tamano": "grande"})")),
                 std::runtime_error);
}

TEST_F(TicketImagen, ComprobanteConPalabrasPartidas)
{
    const Registro c = reg(R"({"fecha": "2026-03-15 14:30:05", "cliente": "María López", "partes": [
        {"etiqueta": "Venta #000012", "nota": "una nota bastante larga que no cabe en el ancho del papel angosto",
         "saldo_antes": 500.0, "aplicado": 300.0, "saldo_despues": 200.0},
        {"etiqueta": "Venta #000013", "saldo_antes": 50.0, "aplicado": 50.0, "saldo_despues": 0.0},
        {"etiqueta": "Deuda inicial", "saldo_antes": 10.0, "aplicado": 10.0, "saldo_despues": 0.0}],
        "total_abonado": 360.0, "queda": 200.0})");
    Registro cfg = reg(R"({"fuente_tamano": 20, "ancho_papel_px": 384, "escala_contenido": 100, "negrita": true})");
    const QImage img = generar_comprobante_abono_imagen("Papelería Azul", c, cfg);
    EXPECT_EQ(img.width(), 384);
    EXPECT_EQ(ultima_fila_con_tinta(img), img.height() - 3);
    const QStringList partes = _partir_para_que_quepa(
        "una nota bastante larga que no cabe", _cargar_fuente("Courier New", 16, false), 150);
    EXPECT_GT(partes.size(), 1);
    EXPECT_EQ(partes.join(' '), QStringLiteral("una nota bastante larga que no cabe"));
    EXPECT_EQ(_partir_para_que_quepa("", QFont(), 100), QStringList{QString()});
    EXPECT_EQ(_partir_para_que_quepa("supercalifragilistico", _cargar_fuente("Courier New", 16, false), 10),
              QStringList{"supercalifragilistico"});
}
