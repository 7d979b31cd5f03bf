#pragma once
// The phone page: pairing the shop's phones by QR code, unpairing them all, and the log of what
// arrived from them. The phone server is the main window's; the page only reads its state.

#include "database/fila.h"
#include "qt_ui/kit/pantalla_base_qt.h"
#include "qt_ui/kit/pantalla_qt.h"

#include <QDialog>
#include <QLabel>
#include <optional>

class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace servidor_movil {
class ServidorMovil;
}

inline constexpr int MS_ENTRE_VIGILANCIAS = 1000;
inline constexpr int ESCALA_QR = 6;
inline const QString DONDE_SE_BAJA = QStringLiteral("velostra.mx/movil");

// The pairing code on screen: its image (`ESCALA_QR` pixels per module) drawn whole, at the
// largest whole number of pixels per module that the room allows, up to the image's own and
// never below `LADO_MINIMO`, which a phone camera still reads at arm's length.
class EtiquetaQr : public QLabel
{
    Q_OBJECT
public:
    using QLabel::QLabel;
    static constexpr int LADO_MINIMO = 220;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int ancho) const override;
    // The side of the code as painted in a square room of `lado` pixels (0 without a code).
    int lado_para(int lado) const;
    // Modules a side, quiet zone included (0 without a code).
    int modulos() const;

protected:
    void paintEvent(QPaintEvent *evento) override;
};

// "¿De quién es este teléfono?": one button per employee; `resultado` holds the one chosen.
class DialogoElegirDueno : public DialogoQueCabe
{
    Q_OBJECT
public:
    explicit DialogoElegirDueno(const Filas &empleados, QWidget *padre = nullptr);
    std::optional<Fila> resultado;
    QList<QPushButton *> botones;
    QPushButton *boton_cancelar = nullptr;
};

class TabAppMovil : public PantallaBase
{
    Q_OBJECT
public:
    TabAppMovil(Database &db, servidor_movil::ServidorMovil *servidor, bool oscuro = false,
                QWidget *padre = nullptr);
    void refrescar() override;
    QString texto_del_codigo();

    // The owner dialog; replaced by the tests.
    std::function<std::optional<Fila>(const Filas &)> preguntar_dueno;

    servidor_movil::ServidorMovil *servidor;
    std::optional<Fila> dueno;
    EtiquetaQr *imagen_qr = nullptr;
    QLabel *estado = nullptr;
    QPushButton *boton_principal = nullptr;
    QPushButton *boton_desvincular = nullptr;
    QPlainTextEdit *bitacora = nullptr;
    QTimer *vigilancia = nullptr;

    void _pintar();
    void _vigilar();
    void _alternar_codigo();
    bool _encender();
    void _mostrar_qr();
    void _ocultar_qr();
    void _desvincular_todos();

protected:
    void hideEvent(QHideEvent *evento) override;
};

// The employee's full name, else the user name.
QString nombre_de_dueno(const Fila &empleado);
// The QR symbol of `texto` (level M) as an image with `escala` pixels per module and a quiet zone
// of two modules; a null image when it cannot be encoded.
QImage imagen_de_qr(const QString &texto, int escala = ESCALA_QR);
