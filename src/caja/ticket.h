#pragma once
// A recorded sale as its ticket and a payment on account as its receipt, each as 40-column text
// and as an image the width of the receipt paper. No windows and no database: the caller hands
// in the records, the business name, the ticket settings (`ticket_config`) and the logo's path.
//
// Records are the sale and detail rows as records (`Fila::a_registro`) or plain records such as
// the sample sale; optional fields are tested by key. A sale read with its returns carries
// `devuelto` and `reembolsado` (the refund, and the part of it paid back in cash) and lines with
// `cantidad_devuelta` and `reembolso`; the ticket then marks those lines and adds the two rows.
// A damaged record (no `id`, an amount that is not a number) throws std::runtime_error, which
// the dialogs show in place of the image.
// Drawing text needs a QGuiApplication.

#include "nucleo/registro.h"

#include <QFont>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <utility>

struct FuenteTicket
{
    const char *familia;
    const char *regular; // the shop's Windows file names of the family
    const char *negrita;
};
// The eight families offered, in the order of the settings list. Each is drawn with the
// installed family that stands for it (Liberation Mono for Courier New, …).
inline constexpr std::array<FuenteTicket, 8> FUENTES_TICKET = {{
    {"Courier New", "cour.ttf", "courbd.ttf"},
    {"Consolas", "consola.ttf", "consolab.ttf"},
    {"Arial", "arial.ttf", "arialbd.ttf"},
    {"Segoe UI", "segoeui.ttf", "segoeuib.ttf"},
    {"Times New Roman", "times.ttf", "timesbd.ttf"},
    {"Verdana", "verdana.ttf", "verdanab.ttf"},
    {"Tahoma", "tahoma.ttf", "tahomabd.ttf"},
    {"Calibri", "calibri.ttf", "calibrib.ttf"},
}};
QStringList FUENTES_TICKET_DISPONIBLES();

// Paper label and image width in pixels, in the order offered.
inline constexpr std::array<std::pair<const char *, int>, 3> ANCHOS_PAPEL_TICKET = {{
    {"58mm (térmico angosto)", 384},
    {"80mm (térmico estándar)", 576},
    {"Carta / A4 (impresora normal)", 850},
}};
inline constexpr std::array<int, 6> ESCALAS_CONTENIDO_TICKET = {75, 90, 100, 110, 125, 150};
// Places of a fixed business line: key and label.
inline constexpr std::array<std::pair<const char *, const char *>, 2> POSICIONES_CAMPO_EXTRA = {{
    {"arriba", "Debajo de «Atendido por»"},
    {"final", "Al final del ticket"},
}};

// The sample sale the settings preview draws (no date: the preview adds it).
Registro VENTA_MUESTRA();
QList<Registro> DETALLE_MUESTRA();

// ---- the two forms ------------------------------------------------------------------------------

QString generar_ticket_texto(const QString &nombre_negocio, const Registro &venta,
                             const QList<Registro> &detalle, int ancho = 40,
                             const Registro &campos_extra = Registro());
QImage generar_ticket_imagen(const QString &nombre_negocio, const Registro &venta,
                             const QList<Registro> &detalle, const Registro &config,
                             const QString &logo_path = QString());
QString generar_comprobante_abono_texto(const QString &nombre_negocio,
                                        const Registro &comprobante, int ancho = 40,
                                        const Registro &campos_extra = Registro());
QImage generar_comprobante_abono_imagen(const QString &nombre_negocio,
                                        const Registro &comprobante, const Registro &config,
                                        const QString &logo_path = QString());

// The fixed business lines as a list of {texto, posicion}, in stored order; the older
// {etiqueta, valor} items are read too; blank ones dropped; anything but "arriba" is "final".
Registro campos_extra_activos(const Registro &campos_extra);

// The image cropped at the bottom, `respiro` rows below its last row with ink (grey below 250);
// never beyond its height; an image without ink comes back unchanged.
QImage recortar_al_contenido(const QImage &imagen, int respiro = 2);

// ---- pieces shared by the two forms --------------------------------------------------------------

// The font for a family of the list (an unlisted one draws as Courier New) at a size in pixels.
QFont _cargar_fuente(const QString &familia, int tamano_px, bool negrita);
QStringList _campos_extra_en(const Registro &campos_extra, const QString &posicion);
std::optional<QString> _nombre_empleado_para_ticket(const Registro &venta);
QString _cantidad(const Registro &linea);
QString _nombre_con_variante(const Registro &linea);
// Words into rows no wider than `ancho` in the font; a longer word stands alone, uncut.
QStringList _partir_para_que_quepa(const QString &texto, const QFont &fuente, double ancho);

struct RenglonComprobante
{
    QString tipo; // negrita_centro, texto, linea, cuenta, par, total, resumen, centro
    QString texto;
    QString valor;
};
QList<RenglonComprobante> _renglones_del_comprobante(const Registro &comprobante,
                                                     const Registro &campos_extra);

// The measures of an image ticket for a settings record, shared by tickets and receipts.
struct MedidasTicket
{
    double escala;
    int ancho_px;
    int tamano;
    int tamano_chico;
    int alto_linea;
    int margen;
    int x_izq;
    int x_der;
    double centro;
};
MedidasTicket medidas_de(const Registro &config);

// Where every text of an image ticket or receipt goes, before it is painted: rows `alto_linea`
// tall below the logo, each holding texts (left edge and font) or a rule. No two texts of a row
// meet and none crosses the margins, at any paper, size and scale.
struct PiezaTicket
{
    QString texto;
    QFont fuente;
    double x = 0;
    int fila = 0;
};
struct DibujoTicket
{
    MedidasTicket medidas{};
    std::optional<QImage> logo;
    int filas = 0;
    QList<PiezaTicket> piezas;
    QList<int> reglas;
    // The top of a row, and the height of the paper before the crop.
    int y_de_fila(int fila) const;
    int alto() const;
};
DibujoTicket componer_ticket(const QString &nombre_negocio, const Registro &venta,
                             const QList<Registro> &detalle, const Registro &config,
                             const QString &logo_path = QString());
DibujoTicket componer_comprobante(const QString &nombre_negocio, const Registro &comprobante,
                                  const Registro &config, const QString &logo_path = QString());
