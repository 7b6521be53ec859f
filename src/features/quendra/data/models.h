#pragma once

#include "core/json.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// The records of the document assistant's replies. Every reader takes one
// decoded JSON object and follows the rules of reading.h: lenient
// with missing members, throwing QuendraReplyShapeError when a list or an
// object member holds another kind of value.

// One source excerpt of an answer or of a proposed field.
struct FonteQuendra {
    QString arquivo = QStringLiteral("Fonte");
    std::optional<QString> pagina;
    std::optional<QString> secao;
    std::optional<double> score;
    std::optional<QString> trecho;
    std::optional<QString> modificadoEm;

    // "P. <page> · <SECTION>", either part alone, or none.
    std::optional<QString> localizacao() const;

    static FonteQuendra fromJson(const Json& obj);
    bool operator==(const FonteQuendra&) const = default;
};

// The answer of "/api/chat": a plain text body or an object.
struct RespostaQuendra {
    QString texto;
    QList<FonteQuendra> fontes;
    bool ragEncontrado = false;
    bool exportavel = true;

    static RespostaQuendra fromJson(const Json& body);
};

// One form parameter of a document type.
struct ParametroDoc {
    QString id;
    QString rotulo;
    QString tipo = QStringLiteral("texto");  // "lista_de_registros" marks a list of records
    bool obrigatorio = false;
    QStringList campos;                     // the column ids of a list of records
    QMap<QString, QString> rotulos;         // column id -> label
    std::optional<QString> exemplo;
    std::optional<QString> origem;          // "proposta"."origem"
    bool confirmacaoObrigatoria = false;    // "proposta"."confirmacao_obrigatoria"

    static ParametroDoc fromJson(const Json& obj);
};

enum class EstadoDaUnidade { fornecida, vazia, manual, tabela };

// One unit (section) of a draft's checklist, or of a type in the catalogue.
struct UnidadeDoChecklist {
    QString id;
    QString rotulo;
    QString tipo;
    int chamadas = 0;
    EstadoDaUnidade estado = EstadoDaUnidade::vazia;

    bool ehGeravel() const { return tipo == QLatin1String("geravel"); }

    static UnidadeDoChecklist fromJson(const Json& obj);
};

// One document type of the catalogue.
struct TipoDocumento {
    QString id;
    QString titulo;
    QString codigoSgq;
    QString versao;
    QList<ParametroDoc> parametros;  // in the server's order
    int geravelTexto = 0;            // "cobertura"."geravel_texto"
    int manual = 0;                  // "cobertura"."manual"
    // The type's sections, when the catalogue lists them ("checklist"), all
    // of them empty: what an answer can go into before any draft exists.
    QList<UnidadeDoChecklist> checklist;

    // The first parameter whose origem is "usuario", else the first one.
    std::optional<ParametroDoc> semente() const;
    // "id:tipo:campo|campo" per parameter, joined by ",": tells a changed form.
    QString formaDosParametros() const;

    static TipoDocumento fromJson(const Json& obj);
};

// A draft section supplied from a chat answer.
struct SecaoFornecida {
    QString pergunta;
    bool editado = false;

    static SecaoFornecida fromJson(const Json& obj);
};

// The server-side draft of one document type.
struct RascunhoDoc {
    QString semente;
    QMap<QString, SecaoFornecida> secoes;  // unit id -> section
    QList<UnidadeDoChecklist> checklist;
    int custoRestante = 0;

    bool temSecoes() const { return !secoes.isEmpty(); }

    static RascunhoDoc fromJson(const Json& obj);
};

enum class SituacaoTrabalho {
    naFila,
    executando,
    concluido,
    concluidoComLacunas,
    falhou,
    cancelado,
    interrompido,
    desconhecida,
};

enum class DesfechoDoPasso { pendente, redigido, semConteudo, lacuna, indisponivel };

// The state of one stage of the processing card of a running question.
enum class EstadoDaEtapa { esperando, rodando, concluida };

// The wire text, label and polling of each job state.
QString valorOf(SituacaoTrabalho situacao);
QString rotuloOf(SituacaoTrabalho situacao);
bool emCurso(SituacaoTrabalho situacao);
// The first state whose wire text equals `texto`, else desconhecida.
SituacaoTrabalho parseSituacaoTrabalho(const QString& texto);

// The wire text, glyph and note of each step outcome.
QString valorOf(DesfechoDoPasso desfecho);
QString glifoOf(DesfechoDoPasso desfecho);
QString detalheOf(DesfechoDoPasso desfecho);
// The outcome whose wire text equals `texto`, else pendente.
DesfechoDoPasso parseDesfechoDoPasso(const QString& texto);

// The checklist glyph of a unit state.
QString glifoOf(EstadoDaUnidade estado);
// "fornecida", "manual" and "tabela" give their values, anything else vazia.
EstadoDaUnidade parseEstadoDaUnidade(const QString& texto);

// "EnumName.value", as in "SituacaoTrabalho.naFila".
QString qualifiedName(SituacaoTrabalho situacao);
QString qualifiedName(DesfechoDoPasso desfecho);
QString qualifiedName(EstadoDaUnidade estado);
QString qualifiedName(EstadoDaEtapa estado);

// One section step of a job.
struct PassoDoTrabalho {
    QString id;
    QString titulo;
    DesfechoDoPasso situacao = DesfechoDoPasso::pendente;
    int fontes = 0;

    static PassoDoTrabalho fromJson(const Json& obj);
};

// The status of one document-generation job.
struct EstadoDoTrabalho {
    QString trabalhoId;
    SituacaoTrabalho situacao = SituacaoTrabalho::desconhecida;
    int passoAtual = 0;
    int totalPassos = 0;
    QList<PassoDoTrabalho> passos;
    QStringList lacunas;
    bool artefatoDisponivel = false;
    std::optional<QString> erroMotivo;
    std::optional<QString> erroPasso;

    // passoAtual / totalPassos within 0..1; 0 without steps.
    double progresso() const;

    static EstadoDoTrabalho fromJson(const Json& obj);
};

// A document request found in a chat message.
struct DocumentoReconhecido {
    QString tipo;
    QString codigoSgq;
    QString titulo;
    QString semente;

    // None for a missing value (null or not an object) or an empty "tipo".
    static std::optional<DocumentoReconhecido> fromJson(const Json& value);
    bool operator==(const DocumentoReconhecido&) const = default;
};
