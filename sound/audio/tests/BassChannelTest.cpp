/*
 * Tests the channel that a decoded sound plays through. A channel is built from decoded PCM plus
 * creation flags and is moved between states with Play, Pause and ChangeFlags. MixInto adds its
 * samples into an interleaved stereo float buffer at whatever output rate is asked, scaled by
 * 1/32768 and by the channel's volume. Each test feeds a ramp, so a mixed value shows which source
 * frame produced it, and then checks that value together with PositionBytes, LengthBytes and
 * State. Positions count bytes of 16-bit interleaved source samples, so a mono frame is 2 bytes
 * and a stereo frame is 4.
 */
#include "BassChannel.h"
#include "bass.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

namespace {

// A mono ramp 0, 100, 200, ... so every output sample tells which source frame it came from.
bass::TDecodedPcm Ramp(std::size_t frames, int rate = 1000, int channels = 1) {
  bass::TDecodedPcm pcm;
  pcm.Rate = rate;
  pcm.Channels = channels;
  // Frame f, channel c holds 100 * f + 10 * c, interleaved frame by frame. Frame 3 of a stereo
  // ramp is therefore 300 on the left and 310 on the right.
  for (std::size_t f = 0; f < frames; ++f)
    for (int c = 0; c < channels; ++c)
      pcm.Samples.push_back(static_cast<std::int16_t>(100 * f + c * 10));
  return pcm;
}

std::vector<float> Mix(bass::TBassChannel& channel, std::size_t frames, int rate) {
  // Starts from silence so each float is only what the channel added. There are two floats per
  // frame because the mix target is interleaved stereo.
  std::vector<float> out(2 * frames, 0.0f);
  channel.MixInto(out.data(), frames, rate);
  return out;
}

float Scaled(int value) {
  // Gives the float the mixer writes for a 16-bit sample; for example, 100 becomes 100 / 32768 =
  // 0.0030517578.
  return static_cast<float>(value) / 32768.0f;
}

TEST(AudioChannel, MixesMonoToBothSidesAndAdvances) {
  bass::TBassChannel channel(Ramp(10), 0);
  channel.Play(false);
  const auto out = Mix(channel, 4, 1000);
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(out[2 * i], Scaled(100 * i)) << i;
    EXPECT_FLOAT_EQ(out[2 * i + 1], Scaled(100 * i)) << i;
  }
  // Four mono frames of 2 bytes each: the position counts source bytes, not output floats.
  EXPECT_EQ(channel.PositionBytes(), 4u * 2);
}

TEST(AudioChannel, StereoKeepsSidesApartAndAddsToWhatIsThere) {
  bass::TBassChannel channel(Ramp(4, 1000, 2), 0);
  channel.Play(false);
  // Pre-filled with 0.25 to show that MixInto adds to the buffer rather than overwriting it.
  std::vector<float> out(4, 0.25f);
  channel.MixInto(out.data(), 2, 1000);
  EXPECT_FLOAT_EQ(out[0], 0.25f + Scaled(0));
  EXPECT_FLOAT_EQ(out[1], 0.25f + Scaled(10));
  EXPECT_FLOAT_EQ(out[2], 0.25f + Scaled(100));
  EXPECT_FLOAT_EQ(out[3], 0.25f + Scaled(110));
}

TEST(AudioChannel, ConvertsRateByInterpolating) {
  struct Case {
    int sourceRate;
    int outRate;
    std::size_t outFrames;
    std::uint64_t positionBytes;
    float secondSample; // of the left side
  };
  // Up-sampling from 1000 to 2000 Hz steps half a source frame per output frame. Four output
  // frames then use 2 source frames (4 bytes), and output frame 1 sits at source 0.5, halfway
  // between 0 and 100, which gives 50. Down-sampling steps 2 source frames per output frame: four
  // output frames use 8 (16 bytes), and output frame 1 reads source frame 2, which is 200.
  const Case cases[] = {
      {.sourceRate = 1000,
       .outRate = 2000,
       .outFrames = 4,
       .positionBytes = 2 * 2,
       .secondSample = Scaled(50)},
      {.sourceRate = 2000,
       .outRate = 1000,
       .outFrames = 4,
       .positionBytes = 8 * 2,
       .secondSample = Scaled(200)},
  };
  for (const auto& c : cases) {
    bass::TBassChannel channel(Ramp(20, c.sourceRate), 0);
    channel.Play(false);
    const auto out = Mix(channel, c.outFrames, c.outRate);
    EXPECT_EQ(channel.PositionBytes(), c.positionBytes) << c.sourceRate << "->" << c.outRate;
    // out[2] is the left side of the second output frame.
    EXPECT_FLOAT_EQ(out[2], c.secondSample) << c.sourceRate << "->" << c.outRate;
  }
}

TEST(AudioChannel, EndStopsOrLoops) {
  bass::TBassChannel once(Ramp(3), 0);
  once.Play(false);
  // Six output frames over a three-frame sound, so frames 3 to 5 fall after the end.
  const auto out = Mix(once, 6, 1000);
  EXPECT_EQ(once.State(), bass::TChannelState::Stopped);
  EXPECT_EQ(once.PositionBytes(), once.LengthBytes());
  EXPECT_FLOAT_EQ(out[2 * 3], 0.0f) << "nothing is mixed after the end";

  bass::TBassChannel looping(Ramp(3), BASS_SAMPLE_LOOP);
  looping.Play(false);
  // Seven output frames over three source frames read 0, 1, 2, 0, 1, 2, 0. So frame 3 is 0, frame
  // 5 is 200, and the position ends one frame in, at 2 bytes.
  const auto looped = Mix(looping, 7, 1000);
  EXPECT_EQ(looping.State(), bass::TChannelState::Playing);
  EXPECT_FLOAT_EQ(looped[2 * 3], Scaled(0)) << "restarts at the first frame";
  EXPECT_FLOAT_EQ(looped[2 * 5], Scaled(200));
  EXPECT_EQ(looping.PositionBytes(), 1u * 2);
}

TEST(AudioChannel, LoopFlagCanBeSwitchedWhilePlaying) {
  bass::TBassChannel channel(Ramp(3), 0);
  // The second bit, set in both the value and the mask, is dropped; the returned flags hold only
  // the loop bit.
  EXPECT_EQ(channel.ChangeFlags(BASS_SAMPLE_LOOP | 0x100, BASS_SAMPLE_LOOP | 0x100), BASS_SAMPLE_LOOP)
      << "only the loop flag changes";
  channel.Play(false);
  (void)Mix(channel, 10, 1000);
  // Without the loop flag, ten frames over a three-frame sound would have ended it.
  EXPECT_EQ(channel.State(), bass::TChannelState::Playing);
  // Clearing the flag while playing lets the next mix reach the end and stop.
  EXPECT_EQ(channel.ChangeFlags(0, BASS_SAMPLE_LOOP), 0u);
  (void)Mix(channel, 10, 1000);
  EXPECT_EQ(channel.State(), bass::TChannelState::Stopped);
}

TEST(AudioChannel, StateChanges) {
  bass::TBassChannel channel(Ramp(100), 0);
  EXPECT_FALSE(channel.Pause()) << "not playing yet";
  (void)Mix(channel, 5, 1000);
  EXPECT_EQ(channel.PositionBytes(), 0u) << "a stopped channel does not advance";

  // Five mono frames after Play advance the position by 10 bytes, the value that the pause and
  // resume checks below compare against.
  channel.Play(false);
  (void)Mix(channel, 5, 1000);
  EXPECT_TRUE(channel.Pause());
  (void)Mix(channel, 5, 1000);
  EXPECT_EQ(channel.PositionBytes(), 10u) << "paused holds the position";
  channel.Play(false);
  EXPECT_EQ(channel.PositionBytes(), 10u) << "resumes where it paused";
  channel.Play(true);
  EXPECT_EQ(channel.PositionBytes(), 0u) << "restart";

  (void)Mix(channel, 200, 1000);
  // 200 frames exceed the 100-frame ramp, so the channel reaches its end and stops there.
  ASSERT_EQ(channel.PositionBytes(), channel.LengthBytes());
  channel.Play(false);
  EXPECT_EQ(channel.PositionBytes(), 0u) << "playing an ended channel starts it over";
}

TEST(AudioChannel, PositionsAndVolume) {
  bass::TBassChannel channel(Ramp(10, 1000, 2), 0);
  // 10 stereo frames of 4 bytes each.
  EXPECT_EQ(channel.LengthBytes(), 40u);
  EXPECT_TRUE(channel.SetPositionBytes(7));
  EXPECT_EQ(channel.PositionBytes(), 4u) << "rounded down to a whole frame";
  // 40 is exactly the end and is accepted. 41 lies past it and is refused, leaving the position at
  // 40.
  EXPECT_TRUE(channel.SetPositionBytes(40));
  EXPECT_FALSE(channel.SetPositionBytes(41));
  EXPECT_EQ(channel.PositionBytes(), 40u);

  // Volume is clamped to [0, 1], so 1.5 reads back as 1 and -0.2 as 0.
  const std::pair<float, float> volumes[] = {{0.5f, 0.5f}, {1.5f, 1.0f}, {-0.2f, 0.0f}, {1.0f, 1.0f}};
  for (const auto& [set, expected] : volumes) {
    channel.SetVolume(set);
    EXPECT_FLOAT_EQ(channel.Volume(), expected) << set;
  }
  channel.SetVolume(0.5f);
  // Byte 4 is stereo frame 1, whose left sample is 100, so the first mixed float is 0.5 *
  // Scaled(100).
  ASSERT_TRUE(channel.SetPositionBytes(4));
  channel.Play(false);
  const auto out = Mix(channel, 1, 1000);
  EXPECT_FLOAT_EQ(out[0], 0.5f * Scaled(100));
}

TEST(AudioChannel, DataFromCurrentPosition) {
  bass::TBassChannel channel(Ramp(4, 1000, 2), 0);
  // Byte 8 is frame 2 of the four stereo frames, which leaves 2 frames of 2 samples each.
  ASSERT_TRUE(channel.SetPositionBytes(8));
  std::int16_t samples[8] = {};
  EXPECT_EQ(channel.CopySamples(samples, 8), 4u) << "only what is left";
  EXPECT_EQ(samples[0], 200);
  EXPECT_EQ(samples[1], 210);
  EXPECT_EQ(samples[3], 310);

  // Each mono value averages the two sides, so frame 2 gives (200 + 210) / 2 = 205. Only frames 2
  // and 3 remain, so entries 2 and 3 are zero.
  const auto mono = channel.MonoFrames(4);
  ASSERT_EQ(mono.size(), 4u);
  EXPECT_FLOAT_EQ(mono[0], Scaled(205));
  EXPECT_FLOAT_EQ(mono[2], 0.0f) << "zeros past the end";
  EXPECT_EQ(channel.PositionBytes(), 8u) << "reading data does not move the position";
}

} // namespace
