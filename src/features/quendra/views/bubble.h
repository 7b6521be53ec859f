#pragma once

#include "features/agents/dornell_agent.h"
#include "features/quendra/views/colors.h"
#include "features/quendra/chat/chat_controller.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <optional>

class AgentAvatar;
class AgentPhotoCache;
class PlainLabel;
class QLabel;
class QuendraArquivoSalvo;
class QuendraSubtleButton;
class QuendraBubbleFrame;
class QuendraDivider;
class ElidedText;
class QVBoxLayout;
class TextoDoQuendra;

// The label of an answer's sources button: "1 fonte", "3 fontes".
QString sourcesButtonText(qsizetype count);
// The image of a data URL or bare Base64 text; null when it is not one.
QImage thumbnailImage(const QString& imagemBase64);

// One message of a document-assistant conversation: the user's at the right
// in the accent, an answer at the left after the assistant's face, with its
// footer of sources, use, export, the time it took, the export's error and
// the saved file. Built once; present() changes only what differs, so the
// text's selection, the cursor and the focus survive a re-publish.
class QuendraBolha final : public QWidget {
    Q_OBJECT
public:
    struct Values {
        MensagemQuendra mensagem;
        bool exportando = false;
        std::optional<QString> erroDeExportacao;
        std::optional<QString> arquivoSalvo;
    };
    // A missing action hides or disables its control.
    struct Actions {
        std::function<void()> aoUsarNoDocumento;
        std::function<void()> aoExportar;
        std::function<void()> aoVerFontes;
        std::function<void()> aoAbrirArquivo;
    };

    QuendraBolha(Values valores, DornellAgent agente, CoresDoQuendra cores, Actions acoes,
                 AgentPhotoCache* photos = nullptr, QWidget* parent = nullptr);

    void present(const Values& valores, const CoresDoQuendra& cores, Actions acoes);

    TextoDoQuendra* texto() const { return m_texto; }
    QLabel* miniatura() const { return m_thumbnail; }
    QWidget* rodape() const { return m_footer; }
    QuendraSubtleButton* sourcesButton() const { return m_sources; }
    QuendraSubtleButton* useButton() const { return m_use; }
    QuendraSubtleButton* exportButton() const { return m_export; }
    ElidedText* elapsed() const { return m_elapsed; }
    PlainLabel* erro() const { return m_error; }
    QuendraArquivoSalvo* arquivo() const { return m_saved; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void applyValues(const Values& valores, const Actions& acoes, bool first);
    void applyColours();
    void fitWidth();

    Values m_valores;
    CoresDoQuendra m_cores;
    AgentAvatar* m_avatar = nullptr;
    QuendraBubbleFrame* m_bubble;
    TextoDoQuendra* m_texto;
    QLabel* m_thumbnail;
    QWidget* m_footer;
    QuendraDivider* m_divider;
    QuendraSubtleButton* m_sources;
    QuendraSubtleButton* m_use;
    QuendraSubtleButton* m_export;
    ElidedText* m_elapsed;
    PlainLabel* m_error;
    QuendraArquivoSalvo* m_saved;
};
