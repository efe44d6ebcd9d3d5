// Command objects: an object and one of its member functions bound together,
// called later by a thread or a subject. Commands are deleted through their
// interface, so the interfaces have virtual destructors.
#pragma once

namespace xstl {

template <class R>
struct nonary_function {
    using result_type = R;
};

template <class A, class R>
struct unary_function {
    using argument_type = A;
    using result_type = R;
};

template <class R>
class nonary_cmd : public nonary_function<R> {
public:
    virtual ~nonary_cmd() = default;
    virtual R operator()() = 0;
};

template <class R, class A>
class unary_cmd : public unary_function<A, R> {
public:
    virtual ~unary_cmd() = default;
    virtual R operator()(A argument) = 0;
};

namespace non_standard {

template <class R>
struct _rfix_mem_cmd {
    template <class T, class PM = R (T::*)()>
    class _ref : public nonary_cmd<R> {
    public:
        _ref(T& object, PM member) : _object(&object), _member(member) {}
        R operator()() override { return (_object->*_member)(); }

    private:
        T* _object;
        PM _member;
    };

    template <class A, class T, class PM = R (T::*)(A)>
    class _ref1 : public unary_cmd<R, A> {
    public:
        _ref1(T& object, PM member) : _object(&object), _member(member) {}
        R operator()(A argument) override { return (_object->*_member)(static_cast<A>(argument)); }

    private:
        T* _object;
        PM _member;
    };
};

} // namespace non_standard

template <class R, class T>
class mem_cmd_ref_t : public non_standard::_rfix_mem_cmd<R>::template _ref<T> {
public:
    mem_cmd_ref_t(T& object, R (T::*member)()) : non_standard::_rfix_mem_cmd<R>::template _ref<T>(object, member) {}
};

template <class R, class A, class T>
class mem_cmd1_ref_t : public non_standard::_rfix_mem_cmd<R>::template _ref1<A, T> {
public:
    mem_cmd1_ref_t(T& object, R (T::*member)(A))
        : non_standard::_rfix_mem_cmd<R>::template _ref1<A, T>(object, member) {}
};

} // namespace xstl
