-- Random 64 KiB ranges of one file; the file's size comes from RANGE_FILE_SIZE.
local span = 65536
local size = tonumber(os.getenv("RANGE_FILE_SIZE"))
local threads = 0

function setup(thread)
  threads = threads + 1
  thread:set("id", threads)
end

function init(args)
  math.randomseed(os.time() * 100 + id)
end

function request()
  local first = math.random(0, size - span)
  return wrk.format(nil, nil, { Range = "bytes=" .. first .. "-" .. (first + span - 1) })
end
