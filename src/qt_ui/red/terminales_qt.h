#pragma once
// Where the owner lets other computers of the shop sell against this database, names each one,
// gets the text it pairs with, and sees what each counter took today.

#include "qt_ui/kit/pantalla_qt.h"

#include "database/fila.h"

class Database;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;
class ModeloTabla;
namespace servidor_cobranza {
class ServidorCobranza;
}

// The sales of the last `dias` local days by register mark.
Filas ventas_por_terminal(Database &db, int dias = 1);

class DialogoTerminales : public DialogoQueCabe
{
    Q_OBJECT
public:
    static constexpr int ANCHO = 760;

    DialogoTerminales(QWidget *padre, Database &db, servidor_cobranza::ServidorCobranza *servidor);

    // What the tests look at.
    QCheckBox *casilla = nullptr;
    QLabel *estado = nullptr;
    QLineEdit *nombre = nullptr;
    QPushButton *boton_generar = nullptr;
    QWidget *bloque_codigo = nullptr;
    QPlainTextEdit *codigo = nullptr;
    QPushButton *boton_copiar = nullptr;
    QPushButton *boton_cerrar = nullptr;
    ModeloTabla *modelo = nullptr;

    void _alternar(bool marcado);
    void _pintar();
    void _generar();
    void _copiar();
    void _esconder_codigo();
    void _refrescar_tabla();
    void _a_la_medida();

private:
    Database &db_;
    servidor_cobranza::ServidorCobranza *servidor_;
    QWidget *encabezado_ = nullptr;
    QWidget *cuerpo_ = nullptr;
    QVBoxLayout *capa_cuerpo_ = nullptr;
    QString falla_del_interruptor_; // why the switch could not be read, when it could not
};
