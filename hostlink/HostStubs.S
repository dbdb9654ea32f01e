/*
 * One stub for each host function. The library calls a stub as if it were the
 * host function; the stub resolves the function in the calling thread's
 * runtime on every call (several runtimes may share the process) and jumps to
 * it, so the host function finds the caller's arguments and return address
 * untouched and returns straight to the caller.
 *
 * The resolution is a C function: it may change eax, ecx and edx. eax carries
 * the resolved address; ecx and edx are kept for the host function. The other
 * registers are kept by the C function itself.
 */
        .text

.macro HOST_STUB name
        .globl  _KxStub_\name
        .def    _KxStub_\name; .scl 2; .type 32; .endef
        .p2align 4
_KxStub_\name:
        pushl   %ecx
        pushl   %edx
        pushl   $_KxImport_\name
        call    _ResolveHostImport
        addl    $4, %esp
        popl    %edx
        popl    %ecx
        jmp     *%eax
.endm

        HOST_STUB HxNewHandleClr
        HOST_STUB HxSetHandleSizeClr
        HOST_STUB HxFreeHandle
        HOST_STUB HxGetOneErrorCode
        HOST_STUB HxArrayResize
