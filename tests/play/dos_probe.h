// A tiny DOS program that stands in for the game under DOSBox. Loaded as
// a .COM image (DOSBox runs a file without the MZ signature as one, whatever
// its name), it probes the FM chip at 388h the usual way (timer 1 started,
// status bits 7 and 6 set after it ran out, clear before), then writes into
// RESULT.TXT of the current directory "FM=Y" or "FM=N" and the environment's
// BLASTER=... string, each line ended by CR LF, and exits with code 0.
#pragma once
#include <string>

namespace probe {

// 8086 code at offset 100h; comments give each instruction.
inline const unsigned char Code[] = {
    0xFC,                          // 100 cld
    0xBA, 0x88, 0x03,              // 101 mov dx, 388h
    0xB8, 0x04, 0x60,              // 104 mov ax, 6004h        ; reg 4 := 60h, mask and stop the timers
    0xE8, 0x9A, 0x00,              // 107 call 1A4h (write register AL := AH)
    0xB8, 0x04, 0x80,              // 10A mov ax, 8004h        ; reg 4 := 80h, reset the status
    0xE8, 0x94, 0x00,              // 10D call 1A4h
    0xEC,                          // 110 in al, dx            ; status before
    0x88, 0xC3,                    // 111 mov bl, al
    0xB8, 0x02, 0xFF,              // 113 mov ax, 0FF02h       ; timer 1 := FFh
    0xE8, 0x8B, 0x00,              // 116 call 1A4h
    0xB8, 0x04, 0x21,              // 119 mov ax, 2104h        ; start timer 1
    0xE8, 0x85, 0x00,              // 11C call 1A4h
    0xB9, 0x00, 0x40,              // 11F mov cx, 4000h        ; wait well over 80 us
    0xEC,                          // 122 in al, dx
    0xE2, 0xFD,                    // 123 loop 122h
    0xEC,                          // 125 in al, dx            ; status after
    0x88, 0xC7,                    // 126 mov bh, al
    0xB8, 0x04, 0x60,              // 128 mov ax, 6004h
    0xE8, 0x76, 0x00,              // 12B call 1A4h
    0xB8, 0x04, 0x80,              // 12E mov ax, 8004h
    0xE8, 0x70, 0x00,              // 131 call 1A4h
    0x81, 0xE3, 0xE0, 0xE0,        // 134 and bx, 0E0E0h
    0x81, 0xFB, 0x00, 0xC0,        // 138 cmp bx, 0C000h       ; after C0h, before 00h: a chip
    0x75, 0x05,                    // 13C jne 143h
    0xC6, 0x06, 0xC5, 0x01, 0x59,  // 13E mov byte [1C5h], 'Y'
    0xB4, 0x3C,                    // 143 mov ah, 3Ch          ; create RESULT.TXT
    0x31, 0xC9,                    // 145 xor cx, cx
    0xBA, 0xB7, 0x01,              // 147 mov dx, 1B7h
    0xCD, 0x21,                    // 14A int 21h
    0x72, 0x51,                    // 14C jc 19Fh
    0x89, 0xC3,                    // 14E mov bx, ax           ; the handle
    0xB4, 0x40,                    // 150 mov ah, 40h          ; write "FM=?" CR LF
    0xB9, 0x06, 0x00,              // 152 mov cx, 6
    0xBA, 0xC2, 0x01,              // 155 mov dx, 1C2h
    0xCD, 0x21,                    // 158 int 21h
    0x8E, 0x06, 0x2C, 0x00,        // 15A mov es, [2Ch]        ; the environment's segment
    0x31, 0xFF,                    // 15E xor di, di
    0x26, 0x80, 0x3D, 0x00,        // 160 cmp byte es:[di], 0  ; end of the environment
    0x74, 0x35,                    // 164 je 19Bh
    0xBE, 0xC8, 0x01,              // 166 mov si, 1C8h         ; "BLASTER="
    0x57,                          // 169 push di
    0xB9, 0x08, 0x00,              // 16A mov cx, 8
    0xF3, 0xA6,                    // 16D repe cmpsb
    0x5F,                          // 16F pop di
    0x74, 0x09,                    // 170 je 17Bh
    0x30, 0xC0,                    // 172 xor al, al           ; skip to the next string
    0xB9, 0xFF, 0xFF,              // 174 mov cx, 0FFFFh
    0xF2, 0xAE,                    // 177 repne scasb
    0xEB, 0xE5,                    // 179 jmp 160h
    0x89, 0xFA,                    // 17B mov dx, di           ; found: its length
    0x30, 0xC0,                    // 17D xor al, al
    0xB9, 0xFF, 0xFF,              // 17F mov cx, 0FFFFh
    0xF2, 0xAE,                    // 182 repne scasb
    0x89, 0xF9,                    // 184 mov cx, di
    0x29, 0xD1,                    // 186 sub cx, dx
    0x49,                          // 188 dec cx
    0x1E,                          // 189 push ds
    0x06,                          // 18A push es
    0x1F,                          // 18B pop ds
    0xB4, 0x40,                    // 18C mov ah, 40h          ; write it from the environment
    0xCD, 0x21,                    // 18E int 21h
    0x1F,                          // 190 pop ds
    0xB4, 0x40,                    // 191 mov ah, 40h          ; and CR LF
    0xB9, 0x02, 0x00,              // 193 mov cx, 2
    0xBA, 0xC6, 0x01,              // 196 mov dx, 1C6h
    0xCD, 0x21,                    // 199 int 21h
    0xB4, 0x3E,                    // 19B mov ah, 3Eh          ; close
    0xCD, 0x21,                    // 19D int 21h
    0xB8, 0x00, 0x4C,              // 19F mov ax, 4C00h        ; exit 0
    0xCD, 0x21,                    // 1A2 int 21h
    0xEE,                          // 1A4 out dx, al           ; register index
    0xB9, 0x06, 0x00,              // 1A5 mov cx, 6
    0xEC,                          // 1A8 in al, dx
    0xE2, 0xFD,                    // 1A9 loop 1A8h
    0x42,                          // 1AB inc dx
    0x88, 0xE0,                    // 1AC mov al, ah
    0xEE,                          // 1AE out dx, al           ; its value at 389h
    0xB9, 0x24, 0x00,              // 1AF mov cx, 36
    0xEC,                          // 1B2 in al, dx
    0xE2, 0xFD,                    // 1B3 loop 1B2h
    0x4A,                          // 1B5 dec dx
    0xC3,                          // 1B6 ret
    'R',  'E',  'S',  'U',  'L',  'T',  '.', 'T', 'X', 'T', 0,  // 1B7
    'F',  'M',  '=',  'N',  '\r', '\n',                         // 1C2, the flag at 1C5
    'B',  'L',  'A',  'S',  'T',  'E',  'R', '=',               // 1C8
};

inline std::string Bytes() { return std::string(reinterpret_cast<const char*>(Code), sizeof Code); }

// A second stand-in: writes the text screen as the game finds it (80x25
// character and attribute pairs from B800:0000) into SCREEN.BIN of the
// current directory, and exits with code 0.
inline const unsigned char ScreenCode[] = {
    0xB4, 0x3C,                                              // 100 mov ah, 3Ch          ; create SCREEN.BIN
    0x31, 0xC9,                                              // 102 xor cx, cx
    0xBA, 0x26, 0x01,                                        // 104 mov dx, 126h
    0xCD, 0x21,                                              // 107 int 21h
    0x72, 0x16,                                              // 109 jc 121h
    0x89, 0xC3,                                              // 10B mov bx, ax           ; the handle
    0x1E,                                                    // 10D push ds
    0xB8, 0x00, 0xB8,                                        // 10E mov ax, 0B800h
    0x8E, 0xD8,                                              // 111 mov ds, ax
    0x31, 0xD2,                                              // 113 xor dx, dx
    0xB9, 0xA0, 0x0F,                                        // 115 mov cx, 4000
    0xB4, 0x40,                                              // 118 mov ah, 40h          ; write the screen
    0xCD, 0x21,                                              // 11A int 21h
    0x1F,                                                    // 11C pop ds
    0xB4, 0x3E,                                              // 11D mov ah, 3Eh          ; close
    0xCD, 0x21,                                              // 11F int 21h
    0xB8, 0x00, 0x4C,                                        // 121 mov ax, 4C00h        ; exit 0
    0xCD, 0x21,                                              // 124 int 21h
    'S',  'C',  'R',  'E', 'E', 'N', '.', 'B', 'I', 'N', 0,  // 126
};

inline std::string ScreenBytes() { return std::string(reinterpret_cast<const char*>(ScreenCode), sizeof ScreenCode); }

}  // namespace probe
