/*
 * Fixture for the stub test, in assembly since it is about registers.
 *
 * HxArrayResize, exported by the test program: a host function that records
 * every register, its return address and four arguments as it finds them, and
 * returns KxProbeResult.
 *
 * KxTest_CallWithRegisters(function, const uint32 args[4], RegisterSnapshot*):
 * loads ebx, esi, edi, ebp, ecx and edx with known patterns, calls `function`
 * with the four arguments (cdecl), and records eax, ebx, esi, edi, ebp and how
 * far esp moved over the call. KxTest_AfterCall marks the return address.
 */
        .data
        .globl  _KxProbeSeen, _KxProbeResult
_KxProbeSeen:   .fill 12, 4, 0  /* ecx edx ebx esi edi ebp esp return a0 a1 a2 a3 */
_KxProbeResult: .long 0
espBeforeCall:  .long 0
snapshot:       .long 0

        .section .drectve
        .ascii  " -export:HxArrayResize"

        .text
        .globl  _HxArrayResize
        .def    _HxArrayResize; .scl 2; .type 32; .endef
_HxArrayResize:
        movl    %ecx, _KxProbeSeen+0
        movl    %edx, _KxProbeSeen+4
        movl    %ebx, _KxProbeSeen+8
        movl    %esi, _KxProbeSeen+12
        movl    %edi, _KxProbeSeen+16
        movl    %ebp, _KxProbeSeen+20
        movl    %esp, _KxProbeSeen+24
        movl    0(%esp), %eax
        movl    %eax, _KxProbeSeen+28
        movl    4(%esp), %eax
        movl    %eax, _KxProbeSeen+32
        movl    8(%esp), %eax
        movl    %eax, _KxProbeSeen+36
        movl    12(%esp), %eax
        movl    %eax, _KxProbeSeen+40
        movl    16(%esp), %eax
        movl    %eax, _KxProbeSeen+44
        movl    _KxProbeResult, %eax
        ret

        .globl  _KxTest_CallWithRegisters, _KxTest_AfterCall
        .def    _KxTest_CallWithRegisters; .scl 2; .type 32; .endef
_KxTest_CallWithRegisters:
        pushl   %ebp
        pushl   %ebx
        pushl   %esi
        pushl   %edi
        movl    20(%esp), %eax          /* function */
        movl    24(%esp), %ecx          /* arguments */
        movl    28(%esp), %edx          /* snapshot */
        movl    %edx, snapshot
        pushl   12(%ecx)
        pushl   8(%ecx)
        pushl   4(%ecx)
        pushl   0(%ecx)
        movl    %esp, espBeforeCall
        movl    $0xB1B1B1B1, %ebx
        movl    $0x51515151, %esi
        movl    $0xD1D1D1D1, %edi
        movl    $0xEBEBEBEB, %ebp
        movl    $0xC1C1C1C1, %ecx
        movl    $0xD2D2D2D2, %edx
        call    *%eax
_KxTest_AfterCall:
        movl    snapshot, %ecx
        movl    %eax, 0(%ecx)
        movl    %ebx, 4(%ecx)
        movl    %esi, 8(%ecx)
        movl    %edi, 12(%ecx)
        movl    %ebp, 16(%ecx)
        movl    %esp, %edx
        subl    espBeforeCall, %edx
        movl    %edx, 20(%ecx)
        movl    espBeforeCall, %edx
        movl    %edx, 24(%ecx)
        movl    espBeforeCall, %esp     /* whatever the callee did */
        addl    $16, %esp
        popl    %edi
        popl    %esi
        popl    %ebx
        popl    %ebp
        ret
