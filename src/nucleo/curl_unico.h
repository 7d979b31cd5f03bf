#pragma once
// Owners of libcurl's handles, freed on every way out of a request.

#include <curl/curl.h>
#include <memory>

struct LiberarCurl
{
    void operator()(CURL *c) const { curl_easy_cleanup(c); }
};
struct LiberarListaCurl
{
    void operator()(curl_slist *l) const { curl_slist_free_all(l); }
};

using CurlUnico = std::unique_ptr<CURL, LiberarCurl>;
using ListaCurl = std::unique_ptr<curl_slist, LiberarListaCurl>;
