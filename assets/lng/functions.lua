-- Number formatting for the texts of every language file in this folder.
-- The texts call these from their code (${return sizeText(FileSize)}); the
-- variables arrive as numbers, or as text when they are empty or not a
-- number, so every helper hands such a value back unchanged. No words here:
-- the words belong to the language files.

local function number(value)
  return tonumber(value)
end

-- 1536 -> "1.5 KB", 16000000000 -> "14.9 GB" (units of 1024 bytes).
function sizeText(bytes)
  local n = number(bytes)
  if n == nil then return tostring(bytes or "") end
  local units = { "bytes", "KB", "MB", "GB", "TB", "PB" }
  local unit = 1
  while n >= 1024 and unit < #units do
    n = n / 1024
    unit = unit + 1
  end
  if unit == 1 then return string.format("%d %s", n, units[unit]) end
  return string.format("%.1f %s", n, units[unit])
end

-- A read or write rate in bytes per second: "12.3 MB/s".
function rateText(bytesPerSecond)
  local n = number(bytesPerSecond)
  if n == nil then return tostring(bytesPerSecond or "") end
  return sizeText(n) .. "/s"
end

-- Seconds as "m:ss" or "h:mm:ss".
function durationText(seconds)
  local n = number(seconds)
  if n == nil then return tostring(seconds or "") end
  n = math.floor(n + 0.5)
  local h = math.floor(n / 3600)
  local m = math.floor((n % 3600) / 60)
  local s = n % 60
  if h > 0 then return string.format("%d:%02d:%02d", h, m, s) end
  return string.format("%d:%02d", m, s)
end

-- Bits per second as "128 kbit/s" or "12.5 Mbit/s".
function bitRateText(bitsPerSecond)
  local n = number(bitsPerSecond)
  if n == nil then return tostring(bitsPerSecond or "") end
  if n >= 1000000 then return string.format("%.1f Mbit/s", n / 1000000) end
  return string.format("%d kbit/s", math.floor(n / 1000 + 0.5))
end

-- Hertz as "44.1 kHz".
function frequencyText(hertz)
  local n = number(hertz)
  if n == nil then return tostring(hertz or "") end
  if n >= 1000 then return string.format("%g kHz", n / 1000) end
  return string.format("%d Hz", n)
end

-- The last part of a path: "/home/ann/card.img" -> "card.img".
function fileNameOf(path)
  local text = tostring(path or "")
  return (string.match(text, "([^/]*)$"))
end

-- Words joined by one blank, empty ones left out: the vendor and model of a
-- disk, which drives often leave empty.
function joinWords(...)
  local words = {}
  for i = 1, select("#", ...) do
    local word = tostring((select(i, ...)) or "")
    if word ~= "" then words[#words + 1] = word end
  end
  return table.concat(words, " ")
end

-- A value with its unit words around it ("f/" .. "2.8", "300" .. " pixels"),
-- or nothing at all when the file did not give the value: a unit alone
-- ("f/", " s") tells the reader nothing.
function withUnit(value, before, after)
  if value == nil or tostring(value) == "" then return "" end
  return (before or "") .. tostring(value) .. (after or "")
end

-- A count with its word in the number the count asks for: countText(1,
-- 'Count.File') -> "1 file", countText(4, 'Count.File') -> "4 files". The
-- words are the language file's: key .. ".One" and key .. ".Other".
function countText(count, key)
  local n = number(count)
  local form = n == 1 and ".One" or ".Other"
  return tostring(count or "") .. " " .. expand(key .. form)
end
