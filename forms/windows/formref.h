// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

#include <QPointer>

namespace forms {

/**
 * The single instance of one form, the way program code names a form: the
 * first use creates and loads it, Unload forgets it, and the next use makes
 * a new one.
 * @note Owns the live instance: a form still loaded when the program ends is
 * deleted with its FormRef.
 */
template <class T> class FormRef {
public:
    using Factory = std::function<T*()>;

    explicit FormRef(Factory factory)
        : m_factory(std::move(factory))
    {
    }
    ~FormRef() { delete m_form.data(); }
    FormRef(const FormRef&) = delete;
    FormRef& operator=(const FormRef&) = delete;

    /** The loaded instance, created and loaded now if there is none. */
    T& get()
    {
        if (!isLoaded()) {
            m_form = m_factory();
            m_form->Load();
        }
        return *m_form;
    }
    T* operator->() { return &get(); }

    void Show() { get().Show(); }
    void Unload()
    {
        if (isLoaded())
            m_form->Unload();
    }
    /** True while an instance exists that was not unloaded. */
    bool isLoaded() const { return m_form && !m_form->isUnloaded(); }
    /** The live instance without creating one (tests and probes); nullptr when none. */
    T* peek() const { return isLoaded() ? m_form.data() : nullptr; }

private:
    Factory m_factory;
    QPointer<T> m_form;
};

} // namespace forms
