#pragma once
// The events every form turns into its own handlers: Qt's show, resize,
// activation and close, run as the form's Load, Form_Resize, Form_Activate
// and Form_Unload.
//
// A form derives from FormEvents<QMainWindow or QDialog, itself> and names
// it a friend, so the handlers can stay private. It has Form_Load(),
// Form_Unload(), Form_Resize() and Form_Activate(). A form with more to it
// (a busy check before closing, a dialog that must not delete itself)
// overrides that event, calling this one where it ends the same way.
//
// A modal form that loads in its constructor derives from
// DialogFormEvents<itself> instead: its LayoutTable is applied on every
// resize and its HelpContext topic shown on activation. A form whose table
// has another name supplies a static LayoutOf(Form&) that returns it; one
// with its own Form_Resize() has that run instead. A dialog that shows its
// help some other way derives from DialogLayoutEvents<itself>, the resize
// alone; one whose help opens once, on its first show, from
// DialogHelpOnShowEvents<itself>.
//
// A modal window that answers its opener through CancelFlag derives from
// CancelFlagClose<QDialog or its own dialog base>; one that keeps its
// position however it closes, from PositionSavedOnClose<its dialog base>.
#include "foundation/HelpTopics.h"
#include "foundation/OKGeneral.h"
#include "foundation/WindowsMngmt.h"

#include <QCloseEvent>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QResizeEvent>
#include <QShowEvent>

#include <vector>

template <class Base, class Form>
class FormEvents : public Base {
public:
    using Base::Base;

    // Runs Form_Load once; showing the window loads it too.
    void Load() {
        if (loaded_) return;
        loaded_ = true;
        form().Form_Load();
    }
    bool IsLoaded() const { return loaded_; }

protected:
    // Loaded on first show, before it is painted.
    void showEvent(QShowEvent* event) override {
        if (!loaded_) Load();
        Base::showEvent(event);
    }

    // The layout table is captured by the load: nothing to move before it.
    void resizeEvent(QResizeEvent* event) override {
        Base::resizeEvent(event);
        if (loaded_) form().Form_Resize();
    }

    bool event(QEvent* event) override {
        if (event->type() == QEvent::WindowActivate) form().Form_Activate();
        return Base::event(event);
    }

    // A closed form is gone: unloaded once, then deleted.
    void closeEvent(QCloseEvent* event) override {
        if (loaded_) form().Form_Unload();
        event->accept();
        this->deleteLater();
    }

    bool loaded_ = false;

private:
    Form& form() { return static_cast<Form&>(*this); }
};

template <class Form>
class DialogLayoutEvents : public QDialog {
public:
    using QDialog::QDialog;

protected:
    // Before the load the table is empty and nothing moves.
    void resizeEvent(QResizeEvent* event) override {
        QDialog::resizeEvent(event);
        Form& form = static_cast<Form&>(*this);
        if constexpr (requires { form.Form_Resize(); })
            form.Form_Resize();
        else
            ResizeFormControls(this, Table(form));
    }

private:
    static std::vector<FormLayoutEntry>& Table(Form& form) {
        if constexpr (requires { Form::LayoutOf(form); })
            return Form::LayoutOf(form);
        else
            return form.LayoutTable;
    }
};

template <class Form>
class DialogFormEvents : public DialogLayoutEvents<Form> {
public:
    using DialogLayoutEvents<Form>::DialogLayoutEvents;

protected:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::WindowActivate) ShowHelp(Form::HelpContext, true);
        return QDialog::event(event);
    }
};

// A dialog whose help opens once, when it is first shown: its
// Form_Activate where it has one, else its HelpContext topic. Its resize as
// DialogLayoutEvents.
template <class Form>
class DialogHelpOnShowEvents : public DialogLayoutEvents<Form> {
public:
    using DialogLayoutEvents<Form>::DialogLayoutEvents;

protected:
    void showEvent(QShowEvent* event) override {
        QDialog::showEvent(event);
        if (helpShown_) return;
        helpShown_ = true;
        Form& form = static_cast<Form&>(*this);
        if constexpr (requires { form.Form_Activate(); })
            form.Form_Activate();
        else
            ShowHelp(Form::HelpContext, true);
    }

private:
    bool helpShown_ = false;
};

// A dialog whose position is saved when it ends, however it ends (OK,
// Cancel, Escape, the close box): once, by its Form_Unload, then it closes.
// A dialog with more to its ending overrides done and calls this one.
template <class Base>
class PositionSavedOnClose : public Base {
public:
    using Base::Base;

    void Form_Unload() {
        if (unloaded_) return;
        unloaded_ = true;
        SaveFormPosition(this, QString());
    }

    void done(int result) override {
        Form_Unload();
        Base::done(result);
    }

private:
    bool unloaded_ = false;
};

// A form shown once and kept loaded behind the other screens: made and
// loaded on the first call that asks for it, then the same window until it
// is closed.
template <class Form>
Form* LoadedForm(QPointer<Form>& window, bool create) {
    if (!window && create) {
        window = new Form;
        window->Load();
    }
    return window.data();
}

template <class Form>
void CloseForm(const QPointer<Form>& window) {
    if (window) window->close();
}

// A modal window that answers its opener through CancelFlag. Escape and the
// close box run its Cancel (CancelRequested: by default a close with
// CancelFlag True, whatever a nested dialog left there), unless one of its
// endings is already closing it.
template <class Base>
class CancelFlagClose : public Base {
public:
    using Base::Base;

    void reject() override {
        if (closing_)
            Base::reject();
        else
            CancelRequested();
    }

protected:
    // CancelFlag True; the window closes.
    void CloseCancelled() {
        CancelFlag = VbTrue;
        CloseRejected();
    }
    // The window closes after its OK, CancelFlag as the OK left it.
    void CloseAccepted() {
        closing_ = true;
        this->accept();
    }
    // The window closes as cancelled, CancelFlag as it stands.
    void CloseRejected() {
        closing_ = true;
        Base::reject();
    }
    // The window's Cancel, which Escape and the close box run.
    virtual void CancelRequested() { CloseCancelled(); }
    bool Closing() const { return closing_; }

private:
    bool closing_ = false;
};
