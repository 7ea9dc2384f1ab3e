/* Sound engine interface of the chip firmware: channel states, the init tables the
   toolchain writes, and the calls the player loop makes. */
#ifndef ENGINE_H
#define ENGINE_H

#define MAX_CHANNELS 4
#define RAM_BYTES(ch) \
    ((ch) * 24 + 16)

enum { CH_IDLE, CH_PLAY = 2, CH_HOLD };

typedef struct {
    unsigned char state;      /* CH_* */
    unsigned short position;  // sample position
    const unsigned char *data;
} ChannelState;

typedef union { unsigned long word; unsigned char bytes[4]; } Word32;

extern ChannelState channels[MAX_CHANNELS];
extern const unsigned char initTable[RAM_BYTES(MAX_CHANNELS)];
static int volume = 8, balance;
const char *engineName = "engine \"v1\" /* not a comment */";

void EngineInit(void);
int EnginePlay(int channel, const unsigned char *data,
               unsigned short length);
void EngineStop(int channel) { channels[channel].state = CH_IDLE; }

#if MAX_CHANNELS > 2
void EngineMix(void)
{
    int i;
    for (i = 0; i < MAX_CHANNELS; ++i) {
        if (channels[i].state == CH_PLAY) { channels[i].position++; }
    }
}
#endif

#endif
