/*
 * Finds the tooltip of a button from the text it shows. ayuda_de reduces that text to a plain
 * lower-case form with texto_normalizado and uses the result as the key into a table built once,
 * so a counter or an emoji on the button does not change which help it gets.
 */
#include "qt_ui/kit/ayudas_qt.h"

#include <QRegularExpression>

const QHash<QString, QString> &AYUDAS_BOTONES()
{
    // Keys must be written exactly as texto_normalizado leaves a text, in lower case and with
    // accents ("devolución"); a key with a capital or an emoji would never be found.
    static const QHash<QString, QString> ayudas = {
        {QStringLiteral("servicio"),
         QStringLiteral("Cobrar algo que no está en el inventario: mano de obra, un arreglo, un "
                        "extra. No descuenta existencias.")},
        {QStringLiteral("en espera"),
         QStringLiteral("Recupera una venta que se guardó a medias para atender a otro cliente.")},
        {QStringLiteral("venta en espera"),
         QStringLiteral(
             "Guarda lo que hay en el carrito y lo deja apartado, para atender a alguien "
             "más sin perderlo.")},
        {QStringLiteral("devolución"),
         QStringLiteral("Devolver algo ya cobrado: regresa el dinero y el producto vuelve al "
                        "inventario.")},
        {QStringLiteral("vaciar"),
         QStringLiteral("Quita TODO lo del carrito de una vez. Lo ya cobrado no se toca.")},
        {QStringLiteral("cobrar en terminal"),
         QStringLiteral("Manda el cobro a la terminal bancaria y espera a que el cliente pase su "
                        "tarjeta.")},
        {QStringLiteral("abrir turno"),
         QStringLiteral("Empieza el día diciendo con cuánto dinero arranca la caja. Es el número "
                        "contra el que cuadra el corte.")},
        {QStringLiteral("cerrar turno"),
         QStringLiteral("Cierra el día y saca el corte: cuánto debería haber en el cajón contra lo "
                        "que hay de verdad.")},
    };
    return ayudas;
}

QString texto_normalizado(const QString &texto)
{
    // Only digits in parentheses count as a counter. It has to go before the character filter,
    // which would drop the parentheses but keep the digits: "En espera (3)" would end as "en
    // espera 3" and miss its key.
    static const QRegularExpression contador(QStringLiteral("\\(\\s*\\d+\\s*\\)"));
    // With Unicode properties \s also matches a no-break space, which the separator test below
    // lets through.
    static const QRegularExpression blancos(QStringLiteral("\\s+"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    QString sin_contador = texto;
    sin_contador.replace(contador, QStringLiteral(" "));
    QString limpio;
    // By code point, so an emoji outside the basic plane goes as one character.
    for (const char32_t c : sin_contador.toUcs4()) {
        const QChar::Category cat = QChar::category(c);
        const bool letra = cat >= QChar::Letter_Uppercase && cat <= QChar::Letter_Other;
        const bool numero = cat >= QChar::Number_DecimalDigit && cat <= QChar::Number_Other;
        const bool separador = cat >= QChar::Separator_Space && cat <= QChar::Separator_Paragraph;
        // A mnemonic mark goes here too: "&Vaciar" becomes "Vaciar". Combining marks are not
        // letters, so an accent survives only when it is part of a single code point.
        if (letra || numero || separador || c == U' ' || c == U'-' || c == U'/')
            limpio.append(QString::fromUcs4(&c, 1));
    }
    limpio.replace(blancos, QStringLiteral(" "));
    return limpio.trimmed().toLower();
}

QString ayuda_de(const QString &texto)
{
    return AYUDAS_BOTONES().value(texto_normalizado(texto));
}
