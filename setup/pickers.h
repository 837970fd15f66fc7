// The option pickers: each opens the dialog window with its help texts,
// shows its setting on that setting's row of the main screen, steps through
// a fixed list with Space and accepts the value shown with Enter.
#pragma once
#include <cstdint>

// Last accepted indices of the port, IRQ and DMA pickers for this run.
extern uint8_t PortChoice;
extern uint8_t IrqChoice;
extern uint8_t DmaChoice;

// Sets language of CurrentSettings.
void PickLanguage();
// Sets fxEnabled and, when the effects are on, fxPort, fxIrq and fxDma.
void ChooseSoundSettings();
// What AskSoundFx gives: the index of "ON" or of "OFF".
constexpr uint8_t SoundFxOn = 0;
constexpr uint8_t SoundFxOff = 1;
uint8_t AskSoundFx();
void PickPort();
void PickIrq();
void PickDma();
