/*
 * Builds a small form and stores one new customer through the database when the save button calls
 * guardar(). A blank name or a failed insert shows a message and leaves the form open with what
 * was typed. `creado` is filled after the insert has given an id and just before accept(), so a
 * caller that sees the dialog accepted can use it.
 */
#include "qt_ui/caja/cliente_rapido_qt.h"

#include "qt_ui/kit/a_salvo_qt.h"
#include "database/constantes_clientes.h"
#include "database/database.h"
#include "nucleo/errores.h"
#include "nucleo/paleta.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/pie_guardar_qt.h"
#include "qt_ui/personas/personas_qt.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

DialogoClienteRapido::DialogoClienteRapido(QWidget *padre, Database &db, const QString &sugerido)
    : DialogoConMarco(padre), db_(db)
{
    QVBoxLayout *cuerpo = armar_marco(QStringLiteral("👤"), QStringLiteral("Cliente nuevo"), 440);
    cuerpo->setContentsMargins(28, 20, 28, 24);
    cuerpo->setSpacing(6);
    cuerpo->addWidget(texto_con_rol(QStringLiteral("Nombre *"), QStringLiteral("etiqueta"), this));
    nombre = new QLineEdit(sugerido, this);
    cuerpo->addWidget(nombre);
    cuerpo->addWidget(texto_con_rol(QStringLiteral("Teléfono"), QStringLiteral("etiqueta"), this));
    auto *fila = new QHBoxLayout();
    pais = selector_de_pais(QString(), this);
    fila->addWidget(pais);
    telefono = new QLineEdit(this);
    fila->addWidget(telefono, 1);
    cuerpo->addLayout(fila);
    cuerpo->addWidget(texto_con_rol(QStringLiteral("Correo"), QStringLiteral("etiqueta"), this));
    correo = new QLineEdit(this);
    cuerpo->addWidget(correo);
    cuerpo->addSpacing(16);
    const PieGuardar botones = poner_pie_guardar(cuerpo, this, 34, [this] { guardar(); });
    boton_guardar = botones.guardar;
    boton_cancelar = botones.cancelar;
    nombre->setFocus();
}

void DialogoClienteRapido::guardar()
{
    // Trimming comes before the check, so a name of spaces counts as empty, and the trimmed text
    // is what gets stored and handed back.
    const QString n = nombre->text().trimmed();
    if (n.isEmpty()) {
        showerror(QStringLiteral("Error"), QStringLiteral("El nombre es obligatorio."), this);
        return;
    }
    try {
        // The form supplies the name, phone, mail and country; the remaining arguments go in as
        // empty, zero or false.
        const qint64 id = db_.agregar_cliente(n, telefono->text().trimmed(), correo->text().trimmed(),
                                              QString(), 0, false, QString(), false, QString(),
                                              QString(), QString(), QString(), 0,
                                              pais->currentData().toString());
        Registro r = Registro::object();
        r["id"] = id;
        r["nombre"] = a_std(n);
        creado = r;
    } catch (...) {
        // `creado` is still unset here, so closing the form after a failure reports no customer.
        mostrar_falla(QStringLiteral("Error"), std::current_exception(), this);
        return;
    }
    accept();
}
