/*
 * Detects and words the changes made to a customer's contact data between two readings.
 * _contacto_de turns a row into a snapshot ordered by CAMPOS_DE_CONTACTO, cambios_de_contacto
 * compares two snapshots position by position, and aviso_de_cambios writes the differences as a
 * warning. pais_de_la_ficha works apart from them and is the one function here that may query the
 * database.
 */
#include "tienda/clientes_comun.h"

#include "database/constantes_clientes.h"
#include "database/database.h"
#include "tienda/contacto_cliente.h"

#include <QStringList>

namespace clientes {

Contacto _contacto_de(const Fila &cliente)
{
    Contacto r;
    for (const CampoDeContacto &c : CAMPOS_DE_CONTACTO) {
        const QString campo = QString::fromLatin1(c.campo);
        const QString texto = cliente.texto(campo).trimmed();
        // The country is normalised before it is compared, so a blank one and "MX" do not show up
        // as a change.
        r << DatoDeContacto{campo, QString::fromUtf8(c.etiqueta),
                            campo == QLatin1String("telefono_pais")
                                ? contacto_cliente::pais_o_mexico(texto)
                                : texto};
    }
    return r;
}

QList<CambioDeContacto> cambios_de_contacto(const Contacto &antes, const Contacto &ahora)
{
    QList<CambioDeContacto> r;
    // Fields are paired by index, not by name, so both snapshots must share one order. Where antes
    // is shorter, the earlier value counts as empty.
    for (int i = 0; i < ahora.size(); ++i) {
        const QString previo = i < antes.size() ? antes[i].valor : QString();
        if (previo != ahora[i].valor)
            r << CambioDeContacto{ahora[i].campo, ahora[i].etiqueta, previo, ahora[i].valor};
    }
    return r;
}

QString aviso_de_cambios(const QList<CambioDeContacto> &cambios)
{
    const auto o_vacio = [](const QString &s) {
        return s.isEmpty() ? QStringLiteral("(vacío)") : s;
    };
    QStringList lineas{QStringLiteral("Mientras editabas, a este cliente le corrigieron datos "
                                      "(seguramente desde el teléfono del cobrador):"),
                       QString()};
    for (const CambioDeContacto &c : cambios)
        lineas << QStringLiteral("• %1: %2 → %3").arg(c.etiqueta, o_vacio(c.antes), o_vacio(c.despues));
    lineas << QString()
           << QStringLiteral("Ya los puse en el formulario como están ahora. Revísalos y vuelve a "
                             "guardar.");
    return lineas.join(QLatin1Char('\n'));
}

std::optional<QString> pais_de_la_ficha(Database &db, const Fila &cliente)
{
    // This asks whether the column exists, not whether it is filled: an empty country on the row
    // is returned as it is, without a query.
    if (cliente.contiene(QStringLiteral("telefono_pais")))
        return cliente.texto(QStringLiteral("telefono_pais"));
    const auto leido = db.obtener_cliente(cliente.entero(QStringLiteral("id")));
    if (!leido)
        return std::nullopt;
    return leido->texto(QStringLiteral("telefono_pais"));
}

} // namespace clientes
